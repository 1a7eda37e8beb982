// Shared helpers for the engine suites: an engine on the heap that frees its
// buffers, the benchmark program, deterministic noise and a block renderer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/reverb_engine.h"

// Factory program 0 (the frame owns the bank; the engine tests use its values).
inline constexpr float kProgram0[kParamCount] = {
    0.201712f, 0.568278f, 0.666667f, 0.8704f,   0.71307f,  0.431722f, 0.649024f, 0.359722f,
    0.319207f, 0.136555f, 0.650375f, 0.469888f, 0.833333f, 0.306944f, 0.124778f, 0.190149f,
    0.276833f, 0.414079f, 0.636555f, 0.375222f, 1.0f,      1.0f};

struct EngineDeleter {
    void operator()(ReverbEngine* e) const {
        e->freeBuffers();
        delete e;
    }
};
using EnginePtr = std::unique_ptr<ReverbEngine, EngineDeleter>;

inline EnginePtr makeEngine(float rate) {
    EnginePtr e(new ReverbEngine());
    e->clear(rate);
    e->init();
    return e;
}

inline void applyProgram(ReverbEngine& e, const float* values) {
    e.setParameter(CommandReset, 0.0f);
    for (int32_t i = 0; i < kParamCount; ++i)
        e.setParameter(i, values[i]);
}

inline EnginePtr makeProgramEngine(float rate, const float* values = kProgram0) {
    EnginePtr e = makeEngine(rate);
    applyProgram(*e, values);
    return e;
}

// Uniform noise in [-1, 1), the same sequence for the same seed.
inline std::vector<float> noise(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
    return v;
}

inline void runBlock(ReverbEngine& e, float* inL, float* inR, float* outL, float* outR,
                     int32_t frames, bool replacing = true) {
    float* ins[2] = {inL, inR};
    float* outs[2] = {outL, outR};
    e.inputs = ins;
    e.outputs = outs;
    e.sampleFrames = frames;
    e.replacing = replacing ? 1 : 0;
    e.process();
}

// Renders whole signals in blocks of `block` frames, replacing.
struct Stereo {
    std::vector<float> l, r;
};
inline Stereo render(ReverbEngine& e, std::vector<float> inL, std::vector<float> inR,
                     int32_t block) {
    Stereo out{std::vector<float>(inL.size()), std::vector<float>(inR.size())};
    for (size_t pos = 0; pos < inL.size(); pos += block) {
        const int32_t n = static_cast<int32_t>(std::min<size_t>(block, inL.size() - pos));
        runBlock(e, &inL[pos], &inR[pos], &out.l[pos], &out.r[pos], n);
    }
    return out;
}
