// Where the editor puts its controls, in panel pixels (the editor's origin
// offset already applied). The background is painted around these places, so
// they must match the editor's layout exactly.
#pragma once

namespace k27::art {

constexpr int kPanelWidth = 901;
constexpr int kPanelHeight = 223;

constexpr int kLargeKnob = 26; // cap 22604
constexpr int kSmallKnob = 15; // cap 21503
constexpr int kFieldWidth = 38;
constexpr int kFieldHeight = 13;

// The unit mark painted beside a value field.
enum class Unit { None, Ms, Metres, Rt60, Db, Hz, Arrows };

struct KnobPlace {
    int index; // parameter index
    bool large;
    int knobX, knobY;
    int fieldX, fieldY;
    const char* caption;
    Unit unit;
};

// Upper row left to right, then lower row left to right.
constexpr KnobPlace kKnobs[] = {
    {0, true, 62, 59, 55, 104, "time", Unit::Ms},
    {2, true, 154, 59, 147, 104, "early size", Unit::Metres},
    {19, true, 246, 59, 239, 104, "early/late", Unit::Arrows},
    {5, true, 338, 59, 331, 104, "late size", Unit::Metres},
    {8, true, 445, 59, 438, 104, "decay", Unit::Rt60},
    {10, true, 533, 59, 526, 104, "lo damp", Unit::Db},
    {12, true, 602, 59, 595, 104, "hi damp", Unit::Db},
    {16, true, 671, 59, 664, 104, "lo shelf", Unit::Db},
    {18, true, 740, 59, 733, 104, "hi shelf", Unit::Db},
    {21, true, 813, 59, 806, 104, "wet/dry", Unit::Arrows},
    {1, false, 67, 168, 55, 198, "symmetry", Unit::Arrows},
    {3, false, 134, 168, 122, 198, "diffusion", Unit::None},
    {4, false, 184, 168, 172, 198, "symmetry", Unit::Arrows},
    {6, false, 318, 168, 306, 198, "diffusion", Unit::None},
    {7, false, 368, 168, 356, 198, "symmetry", Unit::Arrows},
    {13, false, 425, 168, 413, 198, "frequency", Unit::Hz},
    {14, false, 475, 168, 463, 198, "depth", Unit::None},
    {9, false, 538, 168, 526, 198, "frequency", Unit::Hz},
    {11, false, 607, 168, 595, 198, "frequency", Unit::Hz},
    {15, false, 676, 168, 664, 198, "frequency", Unit::Hz},
    {17, false, 745, 168, 733, 198, "frequency", Unit::Hz},
    {20, false, 818, 168, 806, 198, "output", Unit::Db},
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
