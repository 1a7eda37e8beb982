/*
 * Holds the port tables and derives each control port's range and value mapping from the parameter
 * table. The constructor reads the table and then fills `ranges` from display() at normalized 0
 * and 1, so normalized(), clipped() and portValue() depend on that order. display() runs
 * describeParam on a copy of a record. normalized() clips a port value and applies the inverse
 * curve. portValue() goes the other way by searching the floats near the display value for the one
 * that normalized() maps back to v.
 */
#include "lv2/port_map.h"

#include <algorithm>
#include <cmath>

namespace k27::lv2 {

const AudioPortInfo kAudioPorts[4] = {
    {"in_l", "In L", false},
    {"in_r", "In R", false},
    {"out_l", "Out L", true},
    {"out_r", "Out R", true},
};

// Entry i describes port kFirstControl + i, so this order must follow the parameter table's index
// order.
const ControlPortInfo kControlPorts[kParamCount] = {
    {"pre_delay", "ms"},          {"pre_symmetry", nullptr},   {"early_size", "m"},
    {"early_diffusion", nullptr}, {"early_symmetry", nullptr}, {"late_size", "m"},
    {"late_diffusion", nullptr},  {"late_symmetry", nullptr},  {"decay", "s"},
    {"low_damp_freq", "hz"},      {"low_damp", "db"},          {"high_damp_freq", "hz"},
    {"high_damp", "db"},          {"mod_rate", "hz"},          {"mod_depth", "ms"},
    {"low_shelf_freq", "hz"},     {"low_shelf", "db"},         {"high_shelf_freq", "hz"},
    {"high_shelf", "db"},         {"early_late_mix", nullptr}, {"volume", "db"},
    {"effect_mix", nullptr},
};

const MeterPortInfo kMeterPorts[kMeterCount] = {
    {"in_peak_l", "Input Peak L", false},   {"in_peak_r", "Input Peak R", false},
    {"out_peak_l", "Output Peak L", false}, {"out_peak_r", "Output Peak R", false},
    {"mod_light", "Modulation", true},
};

namespace {

// These curves mark a port logarithmic, but only when its whole range keeps one sign.
bool curveIsLogLike(int32_t curve) {
    return curve == Logarithmic || curve == LogarithmicMilli || curve == FourthRoot ||
           curve == EarlySize || curve == LateSize;
}

float clip01(float v) {
    if (v > 1.0f) return 1.0f;
    if (!(v >= 0.0f)) return 0.0f; // below 0, or NaN
    return v;
}

} // namespace

PortMap::PortMap() {
    initParamTable(params);
    for (int32_t i = 0; i < kParamCount; ++i) {
        const float at0 = display(i, 0.0f);
        const float at1 = display(i, 1.0f);
        PortRange& r = ranges[i];
        // min and max are used because a curve may fall as normalized rises, which makes
        // display(0) the larger end.
        r.minimum = std::min(at0, at1);
        r.maximum = std::max(at0, at1);
        // A log scale needs both ends non-zero and of one sign: a range from 0 gives a product of
        // 0 and no logarithmic flag.
        r.logarithmic = curveIsLogLike(params[i].curve) && r.minimum * r.maximum > 0.0f;
    }
}

float PortMap::display(int32_t index, float v) const {
    // describeParam writes into the record it is given, so a copy keeps the table const; the
    // engine value it produces is dropped.
    ParamRecord copy = params[index];
    float engineValue = 0.0f;
    describeParam(copy, v, engineValue);
    return copy.display;
}

float PortMap::clipped(int32_t index, float portValue) const {
    const PortRange& r = ranges[index];
    return std::isnan(portValue) ? r.minimum : std::clamp(portValue, r.minimum, r.maximum);
}

float PortMap::normalized(int32_t index, float portValue) const {
    return clip01(normalizedFromDisplay(params, index, clipped(index, portValue)));
}

float PortMap::portValue(int32_t index, float v) const {
    const PortRange& r = ranges[index];
    const float start = std::clamp(display(index, v), r.minimum, r.maximum);
    // Walk outwards from the display value one float at a time; the first exact hit is the
    // nearest one. The curves are monotonic and their float steps fine, so a few hundred steps
    // either way cover every place the inverse can land on v.
    constexpr int kSteps = 512;
    float best = start;
    float bestError = std::fabs(normalized(index, start) - v);
    float up = start;
    float down = start;
    // The loop ends on an exact hit or after kSteps. down is tested before up, and only a strictly
    // smaller error replaces best, so a tie keeps the earlier candidate.
    for (int s = 0; s < kSteps && bestError > 0.0f; ++s) {
        // Once nextafter reaches a range end it stays there, so near an end the walk re-tests that
        // same float.
        up = std::nextafter(up, r.maximum);
        down = std::nextafter(down, r.minimum);
        for (const float u : {down, up}) {
            const float error = std::fabs(normalized(index, u) - v);
            if (error < bestError) {
                bestError = error;
                best = u;
            }
        }
    }
    return best;
}

} // namespace k27::lv2
