/*
 * Holds a per-index table of parameter names, display ends, curves and units, and converts between
 * normalized 0..1 values and display units. findParamUnit returns an entry only when the reported
 * name matches at that index. normalizedFromDisplay clamps a typed value to the curve's ends and
 * then inverts the curve, and displayFromNormalized evaluates the curve forward. displayRange
 * orders the two ends. Logarithms and powers go through double and back to float, so both
 * directions round alike.
 */
#include "tools/render/param_units.h"

#include <cmath>
#include <cstdlib>

namespace k27::render {

namespace {

// Entries are in plug-in index order. min and max are the curve inputs at normalized 0 and 1, so
// min may exceed max; the last field marks entries whose display falls as the normalized value
// rises.
const ParamUnit kUnits[] = {
    {"Pre Delay", 0.0f, 200.0f, kCurveLinear, "ms", false},
    {"Pre Symetry", -1.0f, 1.0f, kCurveLinear, "", false},
    {"Early Size", 96.0f, 0.0f, kCurveEarlySize, "m", false},
    {"Early Diff", 0.0f, 1.0f, kCurveLinear, "", false},
    {"Early Sym", -1.0f, 1.0f, kCurveLinear, "", false},
    {"Late Size", 60.0f, -36.0f, kCurveLateSize, "m", false},
    {"Late Diff", 0.0f, 1.0f, kCurveLinear, "", false},
    {"Late Sym", -1.0f, 1.0f, kCurveLinear, "", false},
    {"Decay RT60", 0.01f, 100.0f, kCurveLogarithmic, "s", false},
    {"FB L Freq", 20.0f, 20000.0f, kCurveFourthRoot, "Hz", false},
    {"Low Damp", 0.0f, -6.0f, kCurveLinear, "dB", true},
    {"FB H Freq", 20.0f, 20000.0f, kCurveFourthRoot, "Hz", false},
    {"High Damp", 0.0f, -6.0f, kCurveLinear, "dB", true},
    {"Mod Frq", 0.0f, 2.0f, kCurveLinear, "Hz", false},
    {"Mod Depth", 0.0f, 1.0f, kCurveLinear, "ms", false},
    {"LS Freq", 20.0f, 20000.0f, kCurveFourthRoot, "Hz", false},
    {"Low Shelf", -24.0f, 24.0f, kCurveLinear, "dB", false},
    {"HS Freq", 20.0f, 20000.0f, kCurveFourthRoot, "Hz", false},
    {"High Shelf", -24.0f, 24.0f, kCurveLinear, "dB", false},
    {"ER-LR Mix", 0.0f, 1.0f, kCurveLinear, "", false},
    {"Volume", -24.0f, 0.0f, kCurveLinear, "dB", false},
    {"Effect Mix", 0.0f, 1.0f, kCurveLinear, "", false},
};
// The count is derived from the array, so findParamUnit's bound follows the table.
constexpr int kUnitCount = int(sizeof kUnits / sizeof kUnits[0]);

// The plug-in evaluates logarithms and powers in double and holds the results as 32-bit floats;
// the same roundings give the same normalized values.
float log10Held(float x) {
    return float(std::log10(double(x)));
}
float pow10Held(float x) {
    return float(std::pow(10.0, double(x)));
}
float fourthRoot(float x) {
    return float(std::pow(double(x), 0.25));
}
float fourthPower(float x) {
    return float(std::pow(double(x), 4.0));
}

// Metres shown for a size note x: the speed of sound over the pitch an octave below note x.
float sizeMetres(float note) {
    const float p = float(std::pow(2.0, double((note - 81.0f) * 0.083333336f)));
    return 340.318f / (440.0f * p);
}

} // namespace

const ParamUnit* findParamUnit(int index, const std::string& reportedName) {
    if (index < 0 || index >= kUnitCount) return nullptr;
    return reportedName == kUnits[index].name ? &kUnits[index] : nullptr;
}

float normalizedFromDisplay(const ParamUnit& p, float u) {
    const float a = p.min;
    const float b = p.max;
    // For the size curves, min and max are notes rather than metres, so the clamps here use fixed
    // metre values instead of a and b.
    if (p.curve == kCurveEarlySize) {
        if (u <= 0.33f) return 0.0f;
        if (u >= 83.3f) return 1.0f;
    } else if (p.curve == kCurveLateSize) {
        if (u <= 2.6f) return 0.0f;
        if (u >= 666.0f) return 1.0f;
    } else if (p.downward) {
        // Example for High Damp: 0.5 dB gives 0, -7 dB gives 1, and -3 dB reaches the linear case
        // as (-3 - 0) / (-6 - 0) = 0.5.
        if (u >= a) return 0.0f;
        if (u <= b) return 1.0f;
    } else {
        if (u <= a) return 0.0f;
        if (u >= b) return 1.0f;
    }
    switch (p.curve) {
    case kCurveLinear:
        // Example for Pre Delay: 50 ms gives 50 / 200 = 0.25.
        return (u - a) / (b - a);
    case kCurveLogarithmic:
    case kCurveLogarithmicMilli:
        // Example for Decay RT60: 1 s gives (-2 - 0) / (-2 - 2) = 0.5.
        return (log10Held(a) - log10Held(u)) / (log10Held(a) - log10Held(b));
    case kCurveFourthRoot:
        return (fourthRoot(a) - fourthRoot(u)) / (fourthRoot(a) - fourthRoot(b));
    case kCurveEarlySize:
    case kCurveLateSize: {
        // Metres are turned back into a frequency and then into a note, which is linear in the
        // normalized value between min and max.
        const float f = 340.318f / u;
        const float x = 12.0f * log10Held(f * 0.0022727272f) / log10Held(2.0f) + 69.0f + 12.0f;
        return (x - a) / (b - a);
    }
    default:
        return 0.0f;
    }
}

float displayFromNormalized(const ParamUnit& p, float v) {
    const float a = p.min;
    const float b = p.max;
    switch (p.curve) {
    case kCurveLogarithmic:
    case kCurveLogarithmicMilli:
        // Interpolates in the log domain, the inverse of the logarithmic case above; Decay RT60 at
        // 0.5 gives 10^0 = 1 s.
        return pow10Held((1.0f - v) * log10Held(a) + v * log10Held(b));
    case kCurveSwitch:
        // A switch shows 1 only above 0.5, so 0.5 itself shows 0.
        return v > 0.5f ? 1.0f : 0.0f;
    case kCurveFourthRoot:
        return fourthPower((1.0f - v) * fourthRoot(a) + v * fourthRoot(b));
    case kCurveEarlySize:
    case kCurveLateSize:
        // The note is interpolated first and then converted to metres.
        return sizeMetres(a + (b - a) * v);
    default:
        return a + (b - a) * v;
    }
}

// The two ends are ordered so that low <= high for either direction of the curve; for Early Size,
// low comes from v = 1.
void displayRange(const ParamUnit& p, float& low, float& high) {
    const float d0 = displayFromNormalized(p, 0.0f);
    const float d1 = displayFromNormalized(p, 1.0f);
    low = std::fmin(d0, d1);
    high = std::fmax(d0, d1);
}

bool parseDisplayNumber(const std::string& text, float& value) {
    const char* s = text.c_str();
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    // No leading number leaves value unchanged; "200.00 ms" gives 200.
    if (end == s) return false;
    value = v;
    return true;
}

float bisectDisplay(const std::function<float(float)>& displayAt, float u) {
    const float d0 = displayAt(0.0f);
    const float d1 = displayAt(1.0f);
    const bool rising = d1 >= d0;
    // The direction is taken from the two ends, so falling displays work too. A target at or
    // beyond an end returns that end without searching.
    if (rising ? u <= d0 : u >= d0) return 0.0f;
    if (rising ? u >= d1 : u <= d1) return 1.0f;
    float lo = 0.0f, hi = 1.0f;
    for (int i = 0; i < 40 && hi - lo > 1e-7f; ++i) {
        const float mid = 0.5f * (lo + hi);
        const float d = displayAt(mid);
        if ((d < u) == rising)
            lo = mid;
        else
            hi = mid;
    }
    // The display is quantized: of the two ends, take the one showing the nearer value.
    return std::fabs(displayAt(lo) - u) <= std::fabs(displayAt(hi) - u) ? lo : hi;
}

} // namespace k27::render
