/*
 * Supports setting plug-in parameters by displayed value. findKnownParam returns a table entry
 * only when both the index and the reported name agree. bisectDisplay inverts any monotonic
 * display function by halving the range 0..1. parseDisplayNumber reads the leading number from a
 * display text.
 */
#include "tools/render/param_search.h"

#include <cmath>
#include <cstdlib>

namespace k27::render {

const ParamInfo* findKnownParam(int index, const std::string& reportedName) {
    if (index < 0 || index >= kParamCount) return nullptr;
    const ParamInfo& info = paramInfos()[size_t(index)];
    return reportedName == info.name ? &info : nullptr;
}

bool parseDisplayNumber(const std::string& text, float& value) {
    const char* s = text.c_str();
    char* end = nullptr;
    const float v = std::strtof(s, &end);
    // strtof skips leading blanks and stops at unit text, so "-6.00 dB" gives -6; "dB" alone gives
    // false and leaves value unchanged.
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
    // The search stops after 40 halvings or once the interval is no wider than 1e-7.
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
