// Finding the normalized value for a value in the units the plug-in shows.
//
// The plug-in's display texts carry two decimals only, too coarse to land on a typed value such
// as a modulation depth of 0.125 ms. So the renderer inverts the parameter table's curves exactly
// as the editor does for a typed value. A parameter is taken from the table only when the
// plug-in reports the table's name at its index, and the result is checked against the plug-in's
// own display after setting; a parameter the table does not know, or one whose display
// disagrees, is found instead by bisection over the plug-in's display text.
#pragma once

#include "engine/param_table.h"

#include <functional>
#include <string>

namespace k27::render {

// The description of parameter `index` when the plug-in reports it under the table's name, else
// null.
const ParamInfo* findKnownParam(int index, const std::string& reportedName);

// A number at the start of a display text ("  200.00" -> 200); false when there is none.
bool parseDisplayNumber(const std::string& text, float& value);

// Bisection over a monotonic display function: the normalized value in 0..1 whose display is
// nearest to u. displayAt(v) returns the plug-in's displayed number for v.
float bisectDisplay(const std::function<float(float)>& displayAt, float u);

} // namespace k27::render
