// Description records: where each control of the panel goes and what it is
// made of. reverb_gui fills them, cegui builds the controls from them.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/colours.h"
#include "editor/param_text.h"

namespace k27 {

// The presence flag value that marks a record absent: nothing is built from it.
constexpr int32_t kDescAbsent = 4;
constexpr int32_t kDescPresent = 0;

struct ViewDesc {
    int32_t left = 0, top = 0, width = 0, height = 0; // pixels, origin already applied
    int32_t presence = kDescAbsent;

    bool present() const { return presence != kDescAbsent; }
};

struct KnobDesc {
    ViewDesc view;
    int32_t backgroundBitmap = 0, handleBitmap = 0, inset = 0;
};

struct ValueDisplayDesc {
    ViewDesc view;
    int32_t fontId = 0;
    Rgb fontColour{}, backgroundColour{};
    ValueFormatter formatter = nullptr;
};

constexpr int32_t kFieldKindName = 8;
constexpr int32_t kFieldKindValue = 9;

struct ValueEntryDesc {
    ViewDesc view;
    int32_t tag = 0, fieldKind = 0;
};

constexpr int32_t kMeterModeDbPeak = 2;

struct MeterDesc {
    ViewDesc view;
    int32_t meterMode = 0, litBitmap = 0, unlitBitmap = 0;
    float fallStep = 0.0f;
    std::atomic<float>* levelSource = nullptr; // an engine peak cell
};

struct IndicatorDesc {
    ViewDesc view;
    Rgb onColour{}, offColour{};
    const std::atomic<uint8_t>* flagSource = nullptr; // the engine's lfoPositive
};

struct ButtonDesc {
    ViewDesc view;
    int32_t tag = 0, bitmap = 0;
};

struct FavouritesDesc {
    ViewDesc view;
    int32_t tag = 0, bitmap = 0;
};

constexpr int32_t kMenuKindProgram = 5;
constexpr int32_t kMenuKindFile = 6;

struct MenuDesc {
    ViewDesc view;
    int32_t menuKind = 0, tag = 0;
};

struct BackgroundDesc {
    ViewDesc view;
    int32_t bitmap = 0;
};

struct KnobGroupDesc {
    ViewDesc head;
    KnobDesc knob;
    ValueDisplayDesc display;
    ValueEntryDesc entry;
};

struct MeterGroupDesc {
    ViewDesc head;
    MeterDesc meter;
};

struct LedGroupDesc {
    ViewDesc head;
    IndicatorDesc indicator;
};

struct TopBarDesc {
    ViewDesc head;
    FavouritesDesc favourites;
    ButtonDesc setButton;
    MenuDesc programSelector;
    ValueEntryDesc nameField;
    ButtonDesc copyButton;
    MenuDesc fileMenu;
    ViewDesc fileCaption; // the caption beside the file menu opens it too
    bool present = false;
};

struct AboutDesc {
    ViewDesc open;  // where the about screen shows when open
    ViewDesc click; // the logo that opens it
    int32_t bitmap = 0;
    bool present = false;
};

} // namespace k27
