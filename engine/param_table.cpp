#include "engine/param_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/reverb_engine.h"

namespace {

struct ParamSpec {
    const char* name;
    float min;
    float max;
    int32_t curve;
    ParamUpdate update;
};

// Engine units are what the update functions expect: milliseconds for the
// pre-delay and modulation depth, note numbers for the sizes, seconds for the
// decay, Hz, dB, and 0..1 balances.
const ParamSpec kParamSpecs[kParamCount] = {
    {"Pre Delay", 0.0f, 200.0f, Linear, updatePreDelay},
    {"Pre Symetry", -1.0f, 1.0f, Linear, updatePreSymmetry},
    {"Early Size", 96.0f, 0.0f, EarlySize, updateEarlySize},
    {"Early Diff", 0.0f, 1.0f, Linear, updateEarlyDiffusion},
    {"Early Sym", -1.0f, 1.0f, Linear, updateEarlySymmetry},
    {"Late Size", 60.0f, -36.0f, LateSize, updateLateSize},
    {"Late Diff", 0.0f, 1.0f, Linear, updateLateDiffusion},
    {"Late Sym", -1.0f, 1.0f, Linear, updateLateSymmetry},
    {"Decay RT60", 0.01f, 100.0f, Logarithmic, updateDecay},
    {"FB L Freq", 20.0f, 20000.0f, FourthRoot, updateLowDampFrequency},
    {"Low Damp", 0.0f, -6.0f, Linear, updateLowDamp},
    {"FB H Freq", 20.0f, 20000.0f, FourthRoot, updateHighDampFrequency},
    {"High Damp", 0.0f, -6.0f, Linear, updateHighDamp},
    {"Mod Frq", 0.0f, 2.0f, Linear, updateModRate},
    {"Mod Depth", 0.0f, 1.0f, Linear, updateModDepth},
    {"LS Freq", 20.0f, 20000.0f, FourthRoot, updateEqLowFrequency},
    {"Low Shelf", -24.0f, 24.0f, Linear, updateEqLowGain},
    {"HS Freq", 20.0f, 20000.0f, FourthRoot, updateEqHighFrequency},
    {"High Shelf", -24.0f, 24.0f, Linear, updateEqHighGain},
    {"ER-LR Mix", 0.0f, 1.0f, Linear, updateEarlyLateMix},
    {"Volume", -24.0f, 0.0f, Linear, updateVolume},
    {"Effect Mix", 0.0f, 1.0f, Linear, updateEffectMix},
};

// Logarithms and powers run in double; their results are held as f32.
float log10HeldF32(float x) {
    return static_cast<float>(std::log10(static_cast<double>(x)));
}
float pow10HeldF32(float x) {
    return static_cast<float>(std::pow(10.0, static_cast<double>(x)));
}
float fourthRoot(float x) {
    return static_cast<float>(std::pow(static_cast<double>(x), 0.25));
}
float fourthPower(float x) {
    return static_cast<float>(std::pow(static_cast<double>(x), 4.0));
}

void copyText(char* dest, const char* text) {
    std::strncpy(dest, text, kParamTextSize - 1);
    dest[kParamTextSize - 1] = '\0';
}

} // namespace

void initParamTable(ParamRecord* table) {
    for (int32_t i = 0; i < kParamCount; ++i) {
        ParamRecord& r = table[i];
        const ParamSpec& s = kParamSpecs[i];
        r.normalized = 0.0f;
        r.display = 0.0f;
        r.min = s.min;
        r.max = s.max;
        r.curve = s.curve;
        std::memset(r.name, 0, sizeof r.name);
        copyText(r.name, s.name);
        std::memset(r.spareText, 0, sizeof r.spareText);
        std::memset(r.label, 0, sizeof r.label);
        std::memset(r.text, 0, sizeof r.text);
        copyText(r.text, "0.000000");
        r.update = s.update;
    }
}

bool paramEngineValue(int32_t curve, float a, float b, float v, float& x) {
    switch (curve) {
    case Linear:
    case EarlySize:
    case LateSize:
        x = a + (b - a) * v;
        return true;
    case Logarithmic:
    case LogarithmicMilli: {
        const float la = log10HeldF32(a);
        const float lb = log10HeldF32(b);
        x = pow10HeldF32((1.0f - v) * la + v * lb);
        return true;
    }
    case Switch:
        x = v > 0.5f ? 1.0f : 0.0f;
        return true;
    case FourthRoot: {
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

float normalizedFromDisplay(const ParamRecord* table, int32_t index, float u) {
    if (!table || index < 0 || index >= kParamCount) return 0.0f;
    const ParamRecord& r = table[index];
    const float a = r.min;
    const float b = r.max;
    if (r.curve == EarlySize) {
        if (u <= 0.33f) return 0.0f;
        if (u >= 83.3f) return 1.0f;
    } else if (r.curve == LateSize) {
        if (u <= 2.6f) return 0.0f;
        if (u >= 666.0f) return 1.0f;
    } else if (index == 10 || index == 12) {
        // The damping ranges run downwards from 0 dB.
        if (u >= a) return 0.0f;
        if (u <= b) return 1.0f;
    } else {
        if (u <= a) return 0.0f;
        if (u >= b) return 1.0f;
    }
    switch (r.curve) {
    case Linear:
        return (u - a) / (b - a);
    case Logarithmic:
    case LogarithmicMilli:
        return (log10HeldF32(a) - log10HeldF32(u)) / (log10HeldF32(a) - log10HeldF32(b));
    case FourthRoot:
        return (fourthRoot(a) - fourthRoot(u)) / (fourthRoot(a) - fourthRoot(b));
    case EarlySize:
    case LateSize: {
        const float f = 340.318f / u;
        const float x =
            12.0f * log10HeldF32(f * 0.0022727272f) / log10HeldF32(2.0f) + 69.0f + 12.0f;
        return (x - a) / (b - a);
    }
    default:
        return 0.0f;
    }
}

// ---------------------------------------------------------------------------
// ReverbEngine's parameter entry and read access

bool describeParam(ParamRecord& r, float v, float& x) {
    r.normalized = v;
    x = 0.0f;
    if (!paramEngineValue(r.curve, r.min, r.max, v, x)) {
        r.display = 0.0f;
        return false;
    }
    if (r.curve == Switch) {
        r.display = x;
        std::snprintf(r.text, sizeof r.text, "%s", x != 0.0f ? "on" : "off");
    } else if (r.curve == EarlySize || r.curve == LateSize) {
        r.display = sizeDisplayMetres(x);
        std::snprintf(r.text, sizeof r.text, "%8.2f", static_cast<double>(r.display));
    } else {
        r.display = x;
        std::snprintf(r.text, sizeof r.text, "%8.2f", static_cast<double>(x));
    }
    return true;
}

void ReverbEngine::setParameter(int32_t index, float v) {
    if (index < 0 || index >= kParamCount) {
        if (index == CommandDryOnly || index == CommandReset) runCommand(static_cast<float>(index));
        return;
    }
    ParamRecord& r = params[index];
    float x = 0.0f;
    if (!describeParam(r, v, x)) return;
    if (r.update) {
        if (r.curve == LogarithmicMilli)
            r.update(*this, x * 0.001f);
        else if (r.curve == Switch)
            r.update(*this, x != 0.0f ? 1.0f : 0.0f);
        else
            r.update(*this, x);
    }
}

void ReverbEngine::getParamName(int32_t index, char* dest) const {
    if (dest && index >= 0 && index < kParamCount) std::strcpy(dest, params[index].name);
}
void ReverbEngine::getParamLabel(int32_t index, char* dest) const {
    if (dest && index >= 0 && index < kParamCount) std::strcpy(dest, params[index].label);
}
void ReverbEngine::getParamText(int32_t index, char* dest) const {
    if (dest && index >= 0 && index < kParamCount) std::strcpy(dest, params[index].text);
}
float ReverbEngine::getParamDisplay(int32_t index) const {
    return index >= 0 && index < kParamCount ? params[index].display : 0.0f;
}
