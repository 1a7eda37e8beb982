// The engine's parameters: what each one is (name, unit, range, curve, how it is shown) and the
// records the engine keeps of them. The description drives the host strings, the editor's value
// fields and unit marks, the renderer's conversion of values in units and the DSP.
#pragma once

#include <cstdint>
#include <span>

struct ReverbEngine;

// The parameters, in the order of their indices (hosts, programs and files).
enum class ParamId : int32_t {
    PreDelay,
    PreSymmetry,
    EarlySize,
    EarlyDiffusion,
    EarlySymmetry,
    LateSize,
    LateDiffusion,
    LateSymmetry,
    Decay,
    LowDampFrequency,
    LowDamp,
    HighDampFrequency,
    HighDamp,
    ModRate,
    ModDepth,
    EqLowFrequency,
    EqLowGain,
    EqHighFrequency,
    EqHighGain,
    EarlyLateMix,
    Volume,
    EffectMix,
    Count
};

inline constexpr int32_t kParamCount = static_cast<int32_t>(ParamId::Count);
inline constexpr int32_t kParamTextSize = 14; // bytes, NUL included

constexpr int32_t paramIndex(ParamId id) {
    return static_cast<int32_t>(id);
}

enum ParamCurve : int32_t {
    Linear = 0,
    Logarithmic = 1,
    Switch = 2,
    LogarithmicMilli = 3,
    FourthRoot = 4,
    EarlySize = 5,
    LateSize = 6,
};

// How the editor writes a value in its field (the text carries the number only).
enum class ParamFormat : int32_t {
    Time,        // whole numbers
    Size,        // two, one or no decimals as the value grows
    Frequency,   // whole numbers
    TwoDecimals, // 0.00
    Symmetry,    // +0.00
    Damp,        // one decimal
    Depth,       // three decimals
    Signed,      // +0
};

// The mark the panel paints beside a value field.
enum class ParamMark : int32_t {
    Unit,   // the panel label, a unit ("" for none)
    Arrows, // a balance: an arrow on either side
};

struct ParamInfo {
    ParamId id;
    const char* name;       // what hosts show (at most 13 characters)
    const char* unit;       // unit of the display value ("" for plain numbers)
    const char* panelLabel; // the unit text beside the editor's field ("" for none)
    ParamMark mark;
    float min;     // engine value at 0
    float max;     // engine value at 1 (may be below min)
    int32_t curve; // a ParamCurve
    bool downward; // the displayed range runs downwards from min (the damping amounts)
    ParamFormat format;
};

// The description of every parameter, in index order.
std::span<const ParamInfo, kParamCount> paramInfos();
inline const ParamInfo& paramInfo(ParamId id) {
    return paramInfos()[static_cast<size_t>(id)];
}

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

// Fills the records in index order with normalized/display 0 and text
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
// index outside the table, the switch curve and unknown curves. Not clipped.
float normalizedFromDisplay(const ParamRecord* table, int32_t index, float u);
// The same from a description alone (its range, curve and direction).
float normalizedFromDisplay(const ParamInfo& info, float u);
// The display value a normalized value gives (what describeParam shows); 0 for an unknown curve.
float displayFromNormalized(const ParamInfo& info, float v);
// The displayed range, low to high.
void displayRange(const ParamInfo& info, float& low, float& high);

// Metres shown for a size note x: 340.318 / (440 * 2^((x - 81) / 12)).
float sizeDisplayMetres(float note);
