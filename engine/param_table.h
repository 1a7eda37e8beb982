// The engine's 22 parameters: names, ranges, value curves and update functions.
// One table drives the host strings, the editor's value fields and the DSP.
#pragma once

#include <cstdint>

struct ReverbEngine;

inline constexpr int32_t kParamCount = 22;
inline constexpr int32_t kParamTextSize = 14; // bytes, NUL included

enum ParamCurve : int32_t {
    Linear = 0,
    Logarithmic = 1,
    Switch = 2,
    LogarithmicMilli = 3,
    FourthRoot = 4,
    EarlySize = 5,
    LateSize = 6,
};

// Called with the engine value the curve produced (x 0.001 for
// LogarithmicMilli; 1.0 or 0.0 for Switch).
using ParamUpdate = void (*)(ReverbEngine& engine, float value);

struct ParamRecord {
    float normalized; // last value given to setParameter
    float display;    // value in display units
    float min;        // engine value at 0
    float max;        // engine value at 1 (may be below min)
    int32_t curve;    // a ParamCurve
    char name[kParamTextSize];
    char spareText[kParamTextSize];
    char label[kParamTextSize];
    char text[kParamTextSize]; // display text, "%8.2f" or "on"/"off"
    ParamUpdate update;        // may be null
};

// Fills the 22 records in index order with normalized/display 0 and text
// "0.000000". Derives no engine state.
void initParamTable(ParamRecord* table);

// Engine value of normalized v through `curve` (a = min, b = max). Returns false
// for a curve outside 0..6.
bool paramEngineValue(int32_t curve, float a, float b, float v, float& x);

// Stores v as the record's normalized value and derives its display value and text (what a
// host or the editor shows). x receives the engine value. False for an unknown curve (display
// 0, text unchanged). Runs no update function: usable on a copy of the table away from the
// audio path.
bool describeParam(ParamRecord& r, float v, float& x);

// Inverse curve for a typed value u in display units. 0 for a null table, an
// index outside 0..21, the switch curve and unknown curves. Not clipped.
float normalizedFromDisplay(const ParamRecord* table, int32_t index, float u);

// Metres shown for a size note x: 340.318 / (440 * 2^((x - 81) / 12)).
float sizeDisplayMetres(float note);
