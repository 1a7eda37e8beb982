// The K27 panel: where every control sits and what it is made of.
#include "editor/reverb_gui.h"

#include <cstring>
#include <new>

#include "core/engine_runner.h"

namespace {

using namespace k27;

constexpr int32_t kOriginX = 25;
constexpr int32_t kOriginY = -10;

// Bitmaps of the panel, by resource id.
constexpr int32_t kBitmapLargeCap = 22604;
constexpr int32_t kBitmapSmallCap = 21503;
constexpr int32_t kBitmapLargeHandle = 12604;
constexpr int32_t kBitmapSmallHandle = 11503;
constexpr int32_t kBitmapMeterLit = 10108;
constexpr int32_t kBitmapMeterUnlit = 10109;
constexpr int32_t kBitmapFavourites = 10015;
constexpr int32_t kBitmapSet = 10016;
constexpr int32_t kBitmapCopy = 10017;
constexpr int32_t kBitmapAbout = 10014;

constexpr int32_t kFontSmall = 4; // Arial-metric sans at 11 points

struct GroupPlace {
    int32_t x, y;
    bool large;
};

// Group positions before the origin, by parameter index. The upper row (y 47)
// runs 0, 2, 19, 5, 8, 10, 12, 16, 18, 21; the lower row (y 158) 1, 3, 4, 6, 7,
// 13, 14, 9, 11, 15, 17, 20.
constexpr GroupPlace kGroups[22] = {
    {15, 47, true},    {15, 158, false},  {107, 47, true},   {82, 158, false},  {132, 158, false},
    {291, 47, true},   {266, 158, false}, {316, 158, false}, {398, 47, true},   {486, 158, false},
    {486, 47, true},   {555, 158, false}, {555, 47, true},   {373, 158, false}, {423, 158, false},
    {624, 158, false}, {624, 47, true},   {693, 158, false}, {693, 47, true},   {199, 47, true},
    {766, 158, false}, {766, 47, true},
};

ViewDesc view(int32_t left, int32_t top, int32_t width, int32_t height) {
    return ViewDesc{left, top, width, height, kDescPresent};
}

} // namespace

void reverb_gui::buildLayout() {
    origin[0] = kOriginX;
    origin[1] = kOriginY;

    for (int32_t i = 0; i < 22; ++i) {
        const GroupPlace& g = kGroups[i];
        const int32_t x = g.x + origin[0];
        const int32_t y = g.y + origin[1];
        KnobGroupDesc& d = knobGroups[knobGroupCount++];
        d.head = view(x, y, 68, g.large ? 80 : 63);
        d.param = params ? &params[i] : nullptr;
        if (g.large) {
            d.knob = {view(x + 22, y + 22, 26, 26), kBitmapLargeCap, kBitmapLargeHandle, 4};
            d.display.view = view(x + 15, y + 67, 38, 13);
        } else {
            d.knob = {view(x + 27, y + 20, 15, 15), kBitmapSmallCap, kBitmapSmallHandle, 3};
            d.display.view = view(x + 15, y + 50, 38, 13);
        }
        d.display.fontId = kFontSmall;
        d.display.fontColour = colourBrown;
        d.display.backgroundColour = colourWhite;
        d.display.formatter = formatterForParameter(i);
        d.entry = {d.display.view, kValueEntry + i, kFieldKindValue};
    }

    // Meters: input L/R at the left edge, output L/R at the right edge; each
    // sits 2 right and 16 down from its group position.
    const int32_t meterGroupX[4] = {-18, -8, 847, 857};
    std::atomic<float>* sources[4] = {nullptr, nullptr, nullptr, nullptr};
    if (levels) {
        sources[0] = &levels->inPeakL;
        sources[1] = &levels->inPeakR;
        sources[2] = &levels->outPeakL;
        sources[3] = &levels->outPeakR;
    }
    for (int32_t m = 0; m < 4; ++m) {
        const int32_t x = meterGroupX[m] + origin[0];
        const int32_t y = 45 + origin[1];
        MeterGroupDesc& d = meterGroups[meterGroupCount++];
        d.head = view(x, y, 11, 180);
        d.meter = {view(x + 2, y + 16, 7, 162),
                   kMeterModeDbPeak,
                   kBitmapMeterLit,
                   kBitmapMeterUnlit,
                   0.02f,
                   sources[m]};
    }

    // Modulation indicator, 15 below its group position.
    {
        const int32_t x = 428 + origin[0];
        const int32_t y = 168 + origin[1];
        LedGroupDesc& d = ledGroups[ledGroupCount++];
        d.head = view(x, y, 7, 22);
        d.indicator = {view(x, y + 15, 7, 7), colourLedOn, colourKhaki,
                       levels ? &levels->lfoPositive : nullptr};
    }

    // About: the shield logo opens the about picture centred in the panel.
    about.click = view(207 + origin[0], 158 + origin[1], 54, 64);
    const int32_t aboutW = 320, aboutH = 202;
    about.open = view((901 - aboutW) / 2, (223 - aboutH) / 2 - 2, aboutW, aboutH);
    about.bitmap = kBitmapAbout;
    about.present = true;

    // Top bar, from the bar origin (0, 0).
    topBar.head = view(0, 0, 901, 20);
    topBar.favourites = {view(191, 6, 120, 12), kFavourites, kBitmapFavourites};
    topBar.setButton = {view(329, 6, 29, 13), kSet, kBitmapSet};
    topBar.programSelector = {view(433, 5, 41, 14), kMenuKindProgram, kProgram};
    topBar.nameField = {view(495, 5, 224, 14), kName, kFieldKindName};
    topBar.copyButton = {view(736, 6, 29, 13), kCopy, kBitmapCopy};
    topBar.fileMenu = {view(859, 6, 29, 13), kMenuKindFile, kFile};
    topBar.fileCaption = view(826, 4, 33, 16); // "File", drawn on the panel
    topBar.present = true;

    size[0] = 901;
    size[1] = 223;
}

signed char* reverb_gui::makeNavTable() {
    // Per parameter: previous and next in row order, previous and next in
    // column order (both cyclic).
    static constexpr signed char kNav[22][4] = {
        {20, 2, 20, 1},   {21, 3, 0, 3},    {0, 19, 3, 4},    {1, 4, 1, 2},     {3, 6, 2, 19},
        {19, 8, 6, 7},    {4, 7, 19, 5},    {6, 13, 5, 13},   {5, 10, 13, 14},  {14, 11, 10, 12},
        {8, 12, 14, 9},   {9, 15, 12, 16},  {10, 16, 9, 11},  {7, 14, 7, 8},    {13, 9, 8, 10},
        {11, 17, 16, 18}, {12, 18, 11, 15}, {15, 20, 18, 21}, {16, 21, 15, 17}, {2, 5, 4, 6},
        {17, 0, 21, 0},   {18, 1, 17, 20},
    };
    signed char* table = new (std::nothrow) signed char[22 * 4];
    if (table != nullptr) std::memcpy(table, kNav, sizeof kNav);
    return table;
}
