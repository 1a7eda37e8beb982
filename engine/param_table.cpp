/*
 * Builds the engine's parameter records from the shared descriptions and routes parameter writes
 * through them. initParamTable copies each description's range, curve and name into a record and
 * binds the update function of the same index. setParameter then calls describeParam, which
 * derives the engine value, the display value and the text, and hands the engine value to that
 * update function, scaled for LogarithmicMilli and forced to 1 or 0 for Switch. Negative indices
 * reach the engine commands, and the getters copy the stored strings out.
 */
#include "engine/param_table.h"

#include <cstdio>
#include <cstring>

#include "engine/reverb_engine.h"

namespace {

// The update function of each parameter, in index order.
constexpr ParamUpdate kParamUpdates[kParamCount] = {
    updatePreDelay,      updatePreSymmetry,      updateEarlySize,     updateEarlyDiffusion,
    updateEarlySymmetry, updateLateSize,         updateLateDiffusion, updateLateSymmetry,
    updateDecay,         updateLowDampFrequency, updateLowDamp,       updateHighDampFrequency,
    updateHighDamp,      updateModRate,          updateModDepth,      updateEqLowFrequency,
    updateEqLowGain,     updateEqHighFrequency,  updateEqHighGain,    updateEarlyLateMix,
    updateVolume,        updateEffectMix,
};

void copyText(char* dest, const char* text) {
    // strncpy leaves dest unterminated when text has 13 or more characters, so the last byte is
    // set explicitly; longer names are cut to 13.
    std::strncpy(dest, text, kParamTextSize - 1);
    dest[kParamTextSize - 1] = '\0';
}

} // namespace

// table must hold kParamCount records. label and spareText stay all zero, so getParamLabel yields
// an empty string.
void initParamTable(ParamRecord* table) {
    for (int32_t i = 0; i < kParamCount; ++i) {
        ParamRecord& r = table[i];
        const ParamInfo& s = paramInfos()[static_cast<size_t>(i)];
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
        r.update = kParamUpdates[i];
    }
}

float normalizedFromDisplay(const ParamRecord* table, int32_t index, float u) {
    if (!table || index < 0 || index >= kParamCount) return 0.0f;
    // The record's range and curve, the description's direction.
    const ParamRecord& r = table[index];
    // A record's range and curve may differ from its description, so the record's values override
    // it; the downward flag still comes from the description.
    ParamInfo info = paramInfos()[static_cast<size_t>(index)];
    info.min = r.min;
    info.max = r.max;
    info.curve = r.curve;
    return normalizedFromDisplay(info, u);
}

// ---------------------------------------------------------------------------
// ReverbEngine's parameter entry and read access

bool describeParam(ParamRecord& r, float v, float& x) {
    r.normalized = v;
    x = 0.0f;
    // On an unknown curve the display value becomes 0 and the text keeps its previous contents.
    if (!paramEngineValue(r.curve, r.min, r.max, v, x)) {
        r.display = 0.0f;
        return false;
    }
    if (r.curve == Switch) {
        r.display = x;
        std::snprintf(r.text, sizeof r.text, "%s", x != 0.0f ? "on" : "off");
    } else if (r.curve == EarlySize || r.curve == LateSize) {
        r.display = sizeDisplayMetres(x);
        // %8.2f pads to eight characters, so 83.25 m gives "   83.25". snprintf cuts anything
        // beyond 13 characters.
        std::snprintf(r.text, sizeof r.text, "%8.2f", static_cast<double>(r.display));
    } else {
        r.display = x;
        std::snprintf(r.text, sizeof r.text, "%8.2f", static_cast<double>(x));
    }
    return true;
}

void ReverbEngine::setParameter(int32_t index, float v) {
    // This is cleared on every call, including ignored indices, so the next block gathers its
    // packed coefficients again.
    packedValid = 0;
    if (index < 0 || index >= kParamCount) {
        if (index == CommandDryOnly || index == CommandReset) runCommand(static_cast<float>(index));
        return;
    }
    ParamRecord& r = params[index];
    float x = 0.0f;
    // An unknown curve stops here, before any update function runs.
    if (!describeParam(r, v, x)) return;
    if (r.update) {
        // With a null update the record is still described, but the engine itself is left
        // untouched.
        if (r.curve == LogarithmicMilli)
            r.update(*this, x * 0.001f);
        else if (r.curve == Switch)
            r.update(*this, x != 0.0f ? 1.0f : 0.0f);
        else
            r.update(*this, x);
    }
}

void ReverbEngine::getParamName(int32_t index, char* dest) const {
    // dest must hold kParamTextSize bytes. Each stored string is NUL-terminated within that size.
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
