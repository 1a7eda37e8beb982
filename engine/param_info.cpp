// What each parameter is, and its value curves: plain arithmetic, no engine state, so that the
// editor, the renderer and the bitmap generator share it with the DSP.
#include "engine/param_table.h"

#include <cmath>

namespace {

using enum ParamFormat;
using enum ParamMark;

// Engine units are what the update functions expect: milliseconds for the pre-delay and
// modulation depth, note numbers for the sizes, seconds for the decay, Hz, dB, and 0..1
// balances. The display units are the same except for the sizes, shown in metres.
constexpr ParamInfo kParamInfos[kParamCount] = {
    {ParamId::PreDelay, "Pre Delay", "ms", "ms", Unit, 0.0f, 200.0f, Linear, false, Time},
    {ParamId::PreSymmetry, "Pre Symetry", "", "", Arrows, -1.0f, 1.0f, Linear, false, Symmetry},
    {ParamId::EarlySize, "Early Size", "m", "m", Unit, 96.0f, 0.0f, EarlySize, false, Size},
    {ParamId::EarlyDiffusion, "Early Diff", "", "", Unit, 0.0f, 1.0f, Linear, false, TwoDecimals},
    {ParamId::EarlySymmetry, "Early Sym", "", "", Arrows, -1.0f, 1.0f, Linear, false, Symmetry},
    {ParamId::LateSize, "Late Size", "m", "m", Unit, 60.0f, -36.0f, LateSize, false, Size},
    {ParamId::LateDiffusion, "Late Diff", "", "", Unit, 0.0f, 1.0f, Linear, false, TwoDecimals},
    {ParamId::LateSymmetry, "Late Sym", "", "", Arrows, -1.0f, 1.0f, Linear, false, Symmetry},
    {ParamId::Decay, "Decay RT60", "s", "RT60", Unit, 0.01f, 100.0f, Logarithmic, false, Size},
    {ParamId::LowDampFrequency, "FB L Freq", "Hz", "Hz", Unit, 20.0f, 20000.0f, FourthRoot, false,
     Frequency},
    {ParamId::LowDamp, "Low Damp", "dB", "dB", Unit, 0.0f, -6.0f, Linear, true, Damp},
    {ParamId::HighDampFrequency, "FB H Freq", "Hz", "Hz", Unit, 20.0f, 20000.0f, FourthRoot, false,
     Frequency},
    {ParamId::HighDamp, "High Damp", "dB", "dB", Unit, 0.0f, -6.0f, Linear, true, Damp},
    {ParamId::ModRate, "Mod Frq", "Hz", "Hz", Unit, 0.0f, 2.0f, Linear, false, TwoDecimals},
    {ParamId::ModDepth, "Mod Depth", "ms", "", Unit, 0.0f, 1.0f, Linear, false, Depth},
    {ParamId::EqLowFrequency, "LS Freq", "Hz", "Hz", Unit, 20.0f, 20000.0f, FourthRoot, false,
     Frequency},
    {ParamId::EqLowGain, "Low Shelf", "dB", "dB", Unit, -24.0f, 24.0f, Linear, false, Signed},
    {ParamId::EqHighFrequency, "HS Freq", "Hz", "Hz", Unit, 20.0f, 20000.0f, FourthRoot, false,
     Frequency},
    {ParamId::EqHighGain, "High Shelf", "dB", "dB", Unit, -24.0f, 24.0f, Linear, false, Signed},
    {ParamId::EarlyLateMix, "ER-LR Mix", "", "", Arrows, 0.0f, 1.0f, Linear, false, TwoDecimals},
    {ParamId::Volume, "Volume", "dB", "dB", Unit, -24.0f, 0.0f, Linear, false, Signed},
    {ParamId::EffectMix, "Effect Mix", "", "", Arrows, 0.0f, 1.0f, Linear, false, TwoDecimals},
};

// Checks that entry i of every description carries the id whose index is i, so paramInfos()[i] and
// paramInfo(id) land on the right parameter. It is evaluated at compile time by the static_assert
// below.
constexpr bool inIndexOrder() {
    for (int32_t i = 0; i < kParamCount; ++i)
        if (paramIndex(kParamInfos[i].id) != i) return false;
    return true;
}
static_assert(inIndexOrder(), "the descriptions must stand in index order");

// Logarithms and powers run in double; their results are held as f32.
float log10HeldF32(float x) {
    return static_cast<float>(std::log10(static_cast<double>(x)));
}
float pow10HeldF32(float x) {
    return static_cast<float>(std::pow(10.0, static_cast<double>(x)));
}
// The fourth root and fourth power are the inverse pair behind the FourthRoot curve. For example,
// fourthRoot(20) is about 2.115 and fourthRoot(20000) is about 11.892.
float fourthRoot(float x) {
    return static_cast<float>(std::pow(static_cast<double>(x), 0.25));
}
float fourthPower(float x) {
    return static_cast<float>(std::pow(static_cast<double>(x), 4.0));
}

} // namespace

// The table has static storage, so the span stays valid for the whole program.
std::span<const ParamInfo, kParamCount> paramInfos() {
    return kParamInfos;
}

// Maps a normalized v in 0..1 to an engine value. Linear and the two size curves interpolate
// straight from a to b, so a max below min runs downward: v = 0.5 on Early Size (96 to 0) gives
// note 48. Any other curve returns false and leaves x as it was.
bool paramEngineValue(int32_t curve, float a, float b, float v, float& x) {
    switch (curve) {
    case Linear:
    case EarlySize:
    case LateSize:
        x = a + (b - a) * v;
        return true;
    case Logarithmic:
    case LogarithmicMilli: {
        // Interpolates in the log domain, so a and b must be positive. Decay runs 0.01..100 s,
        // giving logs -2 and 2, so v = 0.5 yields 10^0 = 1 s.
        const float la = log10HeldF32(a);
        const float lb = log10HeldF32(b);
        x = pow10HeldF32((1.0f - v) * la + v * lb);
        return true;
    }
    case Switch:
        // Exactly 0.5 falls to 0.
        x = v > 0.5f ? 1.0f : 0.0f;
        return true;
    case FourthRoot: {
        // Interpolates the fourth roots. For 20..20000 Hz, v = 0.5 gives (2.115 + 11.892) / 2 ≈
        // 7.003, and 7.003^4 ≈ 2406 Hz.
        const float ra = fourthRoot(a);
        const float rb = fourthRoot(b);
        x = fourthPower((1.0f - v) * ra + v * rb);
        return true;
    }
    default:
        return false;
    }
}

float sizeDisplayMetres(float note) {
    // One octave below the note's pitch: note 81 sounds at 440 Hz here.
    const float p = static_cast<float>(std::pow(2.0, double((note - 81.0f) * 0.083333336f)));
    return 340.318f / (440.0f * p);
}

float normalizedFromDisplay(const ParamInfo& info, float u) {
    const float a = info.min;
    const float b = info.max;
    // Size parameters are clamped at the display values their endpoints produce. Early Size notes
    // 96 and 0 show about 0.325 m and 83.25 m; Late Size notes 60 and -36 show about 2.60 m and
    // 666.6 m. More metres means a lower note, so small sizes map to 0.
    if (info.curve == EarlySize) {
        if (u <= 0.33f) return 0.0f;
        if (u >= 83.3f) return 1.0f;
    } else if (info.curve == LateSize) {
        if (u <= 2.6f) return 0.0f;
        if (u >= 666.0f) return 1.0f;
    } else if (info.downward) {
        if (u >= a) return 0.0f;
        if (u <= b) return 1.0f;
    } else {
        if (u <= a) return 0.0f;
        if (u >= b) return 1.0f;
    }
    switch (info.curve) {
    case Linear:
        return (u - a) / (b - a);
    case Logarithmic:
    case LogarithmicMilli:
        // This equals (log u - log a) / (log b - log a). On Decay, u = 1 s gives (-2 - 0) / (-2 -
        // 2) = 0.5.
        return (log10HeldF32(a) - log10HeldF32(u)) / (log10HeldF32(a) - log10HeldF32(b));
    case FourthRoot:
        return (fourthRoot(a) - fourthRoot(u)) / (fourthRoot(a) - fourthRoot(b));
    case EarlySize:
    case LateSize: {
        // Inverts sizeDisplayMetres: f is the pitch for u metres, and 12 * log2(f / 440) + 81 is
        // its note (0.0022727272 is 1/440). That note is then placed linearly between a and b.
        const float f = 340.318f / u;
        const float x =
            12.0f * log10HeldF32(f * 0.0022727272f) / log10HeldF32(2.0f) + 69.0f + 12.0f;
        return (x - a) / (b - a);
    }
    default:
        return 0.0f;
    }
}

float displayFromNormalized(const ParamInfo& info, float v) {
    float x = 0.0f;
    // Unknown curves show 0. Sizes are shown in metres and every other curve in engine units.
    if (!paramEngineValue(info.curve, info.min, info.max, v, x)) return 0.0f;
    if (info.curve == EarlySize || info.curve == LateSize) return sizeDisplayMetres(x);
    return x;
}

// Orders the two endpoints because max may lie below min. Low Damp gives low -6 and high 0; Early
// Size gives low ≈ 0.325 and high ≈ 83.25.
void displayRange(const ParamInfo& info, float& low, float& high) {
    const float d0 = displayFromNormalized(info, 0.0f);
    const float d1 = displayFromNormalized(info, 1.0f);
    low = std::fmin(d0, d1);
    high = std::fmax(d0, d1);
}
