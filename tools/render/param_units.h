// Values in the units the editor shows, converted to the normalized values the plug-in takes.
//
// The plug-in reports its parameters' names and display texts, but its display texts carry two
// decimals only, too coarse to land on a typed value such as a modulation depth of 0.125 ms. So
// the renderer keeps its own copy of the value curves of the parameter table (range and curve per
// name) and inverts them exactly as the editor does for a typed value. The copy is keyed by the
// names the plug-in reports and checked against the plug-in's own display after setting; a
// parameter the copy does not know, or one whose display disagrees, is found instead by bisection
// over the plug-in's display text.
#pragma once

#include <functional>
#include <string>

namespace k27::render {

enum ParamCurveKind {
    kCurveLinear = 0,
    kCurveLogarithmic = 1,
    kCurveSwitch = 2,
    kCurveLogarithmicMilli = 3,
    kCurveFourthRoot = 4,
    kCurveEarlySize = 5,
    kCurveLateSize = 6,
};

struct ParamUnit {
    const char* name; // as the plug-in reports it
    float min, max;   // engine values at normalized 0 and 1
    int curve;        // ParamCurveKind
    const char* unit; // shown after values in messages ("" for plain numbers)
    bool downward;    // the displayed range runs downwards from min (the damping amounts)
};

// The entry for parameter index whose reported name is `reportedName`, or null.
const ParamUnit* findParamUnit(int index, const std::string& reportedName);

// The inverse curve for a display value, as the editor computes it for typed text (not clipped
// beyond what its own range checks do).
float normalizedFromDisplay(const ParamUnit& p, float u);
// The display value that a normalized value gives.
float displayFromNormalized(const ParamUnit& p, float v);

// The displayed range, low to high.
void displayRange(const ParamUnit& p, float& low, float& high);

// A number at the start of a display text ("  200.00" -> 200); false when there is none.
bool parseDisplayNumber(const std::string& text, float& value);

// Bisection over a monotonic display function: the normalized value in 0..1 whose display is
// nearest to u. displayAt(v) returns the plug-in's displayed number for v.
float bisectDisplay(const std::function<float(float)>& displayAt, float u);

} // namespace k27::render
