// Where the editor puts its controls, in panel pixels (the editor's origin
// offset already applied). The background is painted around these places, so
// they must match the editor's layout exactly.
#pragma once

#include "engine/param_table.h"

namespace k27::art {

constexpr int kPanelWidth = 901;
constexpr int kPanelHeight = 223;

constexpr int kLargeKnob = 26; // cap 22604
constexpr int kSmallKnob = 15; // cap 21503
constexpr int kFieldWidth = 38;
constexpr int kFieldHeight = 13;

// The mark beside a value field is the parameter's (its panel label or arrows).
struct KnobPlace {
    ParamId id;
    bool large;
    int knobX, knobY;
    int fieldX, fieldY;
    const char* caption;
};

// Upper row left to right, then lower row left to right.
constexpr KnobPlace kKnobs[] = {
    {ParamId::PreDelay, true, 62, 59, 55, 104, "time"},
    {ParamId::EarlySize, true, 154, 59, 147, 104, "early size"},
    {ParamId::EarlyLateMix, true, 246, 59, 239, 104, "early/late"},
    {ParamId::LateSize, true, 338, 59, 331, 104, "late size"},
    {ParamId::Decay, true, 445, 59, 438, 104, "decay"},
    {ParamId::LowDamp, true, 533, 59, 526, 104, "lo damp"},
    {ParamId::HighDamp, true, 602, 59, 595, 104, "hi damp"},
    {ParamId::EqLowGain, true, 671, 59, 664, 104, "lo shelf"},
    {ParamId::EqHighGain, true, 740, 59, 733, 104, "hi shelf"},
    {ParamId::EffectMix, true, 813, 59, 806, 104, "wet/dry"},
    {ParamId::PreSymmetry, false, 67, 168, 55, 198, "symmetry"},
    {ParamId::EarlyDiffusion, false, 134, 168, 122, 198, "diffusion"},
    {ParamId::EarlySymmetry, false, 184, 168, 172, 198, "symmetry"},
    {ParamId::LateDiffusion, false, 318, 168, 306, 198, "diffusion"},
    {ParamId::LateSymmetry, false, 368, 168, 356, 198, "symmetry"},
    {ParamId::ModRate, false, 425, 168, 413, 198, "frequency"},
    {ParamId::ModDepth, false, 475, 168, 463, 198, "depth"},
    {ParamId::LowDampFrequency, false, 538, 168, 526, 198, "frequency"},
    {ParamId::HighDampFrequency, false, 607, 168, 595, 198, "frequency"},
    {ParamId::EqLowFrequency, false, 676, 168, 664, 198, "frequency"},
    {ParamId::EqHighFrequency, false, 745, 168, 733, 198, "frequency"},
    {ParamId::Volume, false, 818, 168, 806, 198, "output"},
};

struct Box {
    int x, y, w, h;
};

constexpr Box kMeters[] = {{9, 51, 7, 162}, {19, 51, 7, 162}, {874, 51, 7, 162}, {884, 51, 7, 162}};
constexpr Box kIndicator = {453, 173, 7, 7};
constexpr Box kAboutClick = {232, 148, 54, 64};
constexpr Box kFavourites = {191, 6, 120, 12};
constexpr Box kSetButton = {329, 6, 29, 13};
constexpr Box kProgramBox = {433, 5, 41, 14};
constexpr int kProgramArrowWidth = 9; // the selector leaves its right 9 pixels to the arrow
constexpr Box kNameBox = {495, 5, 224, 14};
constexpr Box kCopyButton = {736, 6, 29, 13};
constexpr Box kFileMenu = {859, 6, 29, 13};
constexpr int kTopBarHeight = 20;

} // namespace k27::art
