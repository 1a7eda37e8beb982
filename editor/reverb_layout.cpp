// The K27 panel: where every control sits and what it is made of.
#include "editor/reverb_gui.h"

#include <cstring>
#include <new>

#include "core/engine_meters.h"

namespace {

using namespace k27;

// Added to every group position below, so pre-delay's (15, 47) lands at (40, 37). The top bar and
// the about picture are placed without it.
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

// One knob group: its parameter and its position before the origin. large selects an 80-pixel head
// with a 26-pixel knob; otherwise the head is 63 pixels with a 15-pixel knob.
struct GroupPlace {
    ParamId id;
    int32_t x, y;
    bool large;
};

// Group positions before the origin, in parameter order. The upper row (y 47) runs pre-delay,
// early size, early/late mix, late size, decay, low damp, high damp, low shelf, high shelf,
// effect mix; the lower row (y 158) the three symmetries and diffusions, modulation rate and
// depth, and the four frequencies and the volume.
constexpr GroupPlace kGroups[kParamCount] = {
    {ParamId::PreDelay, 15, 47, true},         {ParamId::PreSymmetry, 15, 158, false},
    {ParamId::EarlySize, 107, 47, true},       {ParamId::EarlyDiffusion, 82, 158, false},
    {ParamId::EarlySymmetry, 132, 158, false}, {ParamId::LateSize, 291, 47, true},
    {ParamId::LateDiffusion, 266, 158, false}, {ParamId::LateSymmetry, 316, 158, false},
    {ParamId::Decay, 398, 47, true},           {ParamId::LowDampFrequency, 486, 158, false},
    {ParamId::LowDamp, 486, 47, true},         {ParamId::HighDampFrequency, 555, 158, false},
    {ParamId::HighDamp, 555, 47, true},        {ParamId::ModRate, 373, 158, false},
    {ParamId::ModDepth, 423, 158, false},      {ParamId::EqLowFrequency, 624, 158, false},
    {ParamId::EqLowGain, 624, 47, true},       {ParamId::EqHighFrequency, 693, 158, false},
    {ParamId::EqHighGain, 693, 47, true},      {ParamId::EarlyLateMix, 199, 47, true},
    {ParamId::Volume, 766, 158, false},        {ParamId::EffectMix, 766, 47, true},
};

// Checks at compile time that kGroups[i] belongs to parameter i, so groups are appended in
// parameter order and each entry tag kValueEntry + i names its own parameter.
constexpr bool inParameterOrder() {
    for (int32_t i = 0; i < kParamCount; ++i)
        if (paramIndex(kGroups[i].id) != i) return false;
    return true;
}
static_assert(inParameterOrder(), "the groups are built in parameter order");

// Every descriptor made here is marked present, so it is meant to be built.
ViewDesc view(int32_t left, int32_t top, int32_t width, int32_t height) {
    return ViewDesc{left, top, width, height, kDescPresent};
}

} // namespace

// Fills cegui's description records: origin, one knob group per parameter, four meters, the
// modulation indicator, the about view, the top bar and the panel size.
void reverb_gui::buildLayout() {
    origin[0] = kOriginX;
    origin[1] = kOriginY;

    for (const GroupPlace& g : kGroups) {
        const int32_t i = paramIndex(g.id);
        const int32_t x = g.x + origin[0];
        const int32_t y = g.y + origin[1];
        KnobGroupDesc& d = knobGroups[knobGroupCount++];
        d.head = view(x, y, 68, g.large ? 80 : 63);
        if (g.large) {
            // A large group at (40, 37) after the origin gets its knob at (62, 59) and its
            // 38-by-13 value text at (55, 104).
            d.knob = {view(x + 22, y + 22, 26, 26), kBitmapLargeCap, kBitmapLargeHandle, 4};
            d.display.view = view(x + 15, y + 67, 38, 13);
        } else {
            // A small group, such as pre-symmetry at (40, 148), gets its knob at (67, 168) and its
            // value text at (55, 198).
            d.knob = {view(x + 27, y + 20, 15, 15), kBitmapSmallCap, kBitmapSmallHandle, 3};
            d.display.view = view(x + 15, y + 50, 38, 13);
        }
        d.display.fontId = kFontSmall;
        d.display.fontColour = colourBrown;
        d.display.backgroundColour = colourWhite;
        // Values are shown with the parameter's own formatter, and the typed entry reuses the
        // display's rectangle.
        d.display.formatter = formatterForParameter(i);
        d.entry = {d.display.view, kValueEntry + i, kFieldKindValue};
    }

    // Meters: input L/R at the left edge, output L/R at the right edge; each
    // sits 2 right and 16 down from its group position.
    const int32_t meterGroupX[4] = {-18, -8, 847, 857};
    // Without a levels block, the meters are built with null sources.
    std::atomic<float>* sources[4] = {nullptr, nullptr, nullptr, nullptr};
    if (levels) {
        sources[0] = &levels->inPeakL;
        sources[1] = &levels->inPeakR;
        sources[2] = &levels->outPeakL;
        sources[3] = &levels->outPeakR;
    }
    for (int32_t m = 0; m < 4; ++m) {
        // Input L: head at (7, 35) after the origin, meter at (9, 51), 7 by 162; output R sits at
        // x 882.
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
        // Group head at (453, 158) after the origin, lamp at (453, 173). The lamp follows
        // lfoPositive only when levels exists.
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
    // Centred in the 901-by-223 panel and not shifted by the origin. Left is (901 - 320) / 2 = 290
    // in integer division; top is (223 - 202) / 2 - 2 = 8.
    about.open = view((901 - aboutW) / 2, (223 - aboutH) / 2 - 2, aboutW, aboutH);
    about.bitmap = kBitmapAbout;
    about.present = true;

    // Top bar, from the bar origin (0, 0).
    topBar.head = view(0, 0, 901, 20);
    // The selector and file menu records give their menu kind before their tag; the buttons give
    // their tag before their bitmap.
    topBar.favourites = {view(191, 6, 120, 12), kFavourites, kBitmapFavourites};
    topBar.setButton = {view(329, 6, 29, 13), kSet, kBitmapSet};
    topBar.programSelector = {view(433, 5, 41, 14), kMenuKindProgram, kProgram};
    topBar.nameField = {view(495, 5, 224, 14), kName, kFieldKindName};
    topBar.copyButton = {view(736, 6, 29, 13), kCopy, kBitmapCopy};
    topBar.fileMenu = {view(859, 6, 29, 13), kMenuKindFile, kFile};
    topBar.fileCaption = view(826, 4, 33, 16); // "File", drawn on the panel
    topBar.present = true;

    // The same width and height the about picture is centred in.
    size[0] = 901;
    size[1] = 223;
}

// Returns four signed chars per parameter at 4 × paramIndex: row previous, row next, column
// previous, column next, each a parameter index. The array comes from new[], so it is released
// with delete[]. Null when allocation fails.
signed char* reverb_gui::makeNavTable() {
    // Per parameter: previous and next in row order, previous and next in
    // column order (both cyclic).
    struct Neighbours {
        ParamId id, rowPrevious, rowNext, columnPrevious, columnNext;
    };
    // Volume's row next is PreDelay and PreDelay's row previous is Volume, which closes the row
    // cycle.
    static constexpr Neighbours kNeighbours[kParamCount] = {
        {ParamId::PreDelay, ParamId::Volume, ParamId::EarlySize, ParamId::Volume,
         ParamId::PreSymmetry},
        {ParamId::PreSymmetry, ParamId::EffectMix, ParamId::EarlyDiffusion, ParamId::PreDelay,
         ParamId::EarlyDiffusion},
        {ParamId::EarlySize, ParamId::PreDelay, ParamId::EarlyLateMix, ParamId::EarlyDiffusion,
         ParamId::EarlySymmetry},
        {ParamId::EarlyDiffusion, ParamId::PreSymmetry, ParamId::EarlySymmetry,
         ParamId::PreSymmetry, ParamId::EarlySize},
        {ParamId::EarlySymmetry, ParamId::EarlyDiffusion, ParamId::LateDiffusion,
         ParamId::EarlySize, ParamId::EarlyLateMix},
        {ParamId::LateSize, ParamId::EarlyLateMix, ParamId::Decay, ParamId::LateDiffusion,
         ParamId::LateSymmetry},
        {ParamId::LateDiffusion, ParamId::EarlySymmetry, ParamId::LateSymmetry,
         ParamId::EarlyLateMix, ParamId::LateSize},
        {ParamId::LateSymmetry, ParamId::LateDiffusion, ParamId::ModRate, ParamId::LateSize,
         ParamId::ModRate},
        {ParamId::Decay, ParamId::LateSize, ParamId::LowDamp, ParamId::ModRate, ParamId::ModDepth},
        {ParamId::LowDampFrequency, ParamId::ModDepth, ParamId::HighDampFrequency, ParamId::LowDamp,
         ParamId::HighDamp},
        {ParamId::LowDamp, ParamId::Decay, ParamId::HighDamp, ParamId::ModDepth,
         ParamId::LowDampFrequency},
        {ParamId::HighDampFrequency, ParamId::LowDampFrequency, ParamId::EqLowFrequency,
         ParamId::HighDamp, ParamId::EqLowGain},
        {ParamId::HighDamp, ParamId::LowDamp, ParamId::EqLowGain, ParamId::LowDampFrequency,
         ParamId::HighDampFrequency},
        {ParamId::ModRate, ParamId::LateSymmetry, ParamId::ModDepth, ParamId::LateSymmetry,
         ParamId::Decay},
        {ParamId::ModDepth, ParamId::ModRate, ParamId::LowDampFrequency, ParamId::Decay,
         ParamId::LowDamp},
        {ParamId::EqLowFrequency, ParamId::HighDampFrequency, ParamId::EqHighFrequency,
         ParamId::EqLowGain, ParamId::EqHighGain},
        {ParamId::EqLowGain, ParamId::HighDamp, ParamId::EqHighGain, ParamId::HighDampFrequency,
         ParamId::EqLowFrequency},
        {ParamId::EqHighFrequency, ParamId::EqLowFrequency, ParamId::Volume, ParamId::EqHighGain,
         ParamId::EffectMix},
        {ParamId::EqHighGain, ParamId::EqLowGain, ParamId::EffectMix, ParamId::EqLowFrequency,
         ParamId::EqHighFrequency},
        {ParamId::EarlyLateMix, ParamId::EarlySize, ParamId::LateSize, ParamId::EarlySymmetry,
         ParamId::LateDiffusion},
        {ParamId::Volume, ParamId::EqHighFrequency, ParamId::PreDelay, ParamId::EffectMix,
         ParamId::PreDelay},
        {ParamId::EffectMix, ParamId::EqHighGain, ParamId::PreSymmetry, ParamId::EqHighFrequency,
         ParamId::Volume},
    };
    signed char* table = new (std::nothrow) signed char[kParamCount * 4];
    if (table == nullptr) return nullptr;
    for (const Neighbours& n : kNeighbours) {
        signed char* entry = table + 4 * paramIndex(n.id);
        // Indices are stored as signed char, which holds them only while kParamCount stays within
        // its range.
        entry[0] = static_cast<signed char>(paramIndex(n.rowPrevious));
        entry[1] = static_cast<signed char>(paramIndex(n.rowNext));
        entry[2] = static_cast<signed char>(paramIndex(n.columnPrevious));
        entry[3] = static_cast<signed char>(paramIndex(n.columnNext));
    }
    return table;
}
