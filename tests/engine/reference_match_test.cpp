// The engine's process() against the plain frame-by-frame reference: every
// output sample and the carried state must be identical to the bit, in every
// variant of the audio path this CPU runs.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio_path.h"
#include "engine_fixture.h"
#include "reference_process.h"

namespace {

struct Step {
    int32_t frames;
    bool replacing;
    int32_t param; // applied before the block when >= 0 (or a command)
    float value;
};

void runScript(ReverbEngine& e, const std::vector<Step>& script, bool useReference,
               std::vector<float>& outL, std::vector<float>& outR) {
    size_t pos = 0;
    uint32_t seed = 99;
    for (const Step& s : script) {
        if (s.param != kParamCount) e.setParameter(s.param, s.value);
        std::vector<float> l = noise(s.frames, seed++), r = noise(s.frames, seed++);
        if (s.frames > 10) {
            l[3] *= 8.0f; // some loud samples
            r[s.frames / 2] = 0.0f;
        }
        std::vector<float> oL = noise(s.frames, seed++), oR = noise(s.frames, seed++);
        float* ins[2] = {l.data(), r.data()};
        float* outs[2] = {oL.data(), oR.data()};
        e.inputs = ins;
        e.outputs = outs;
        e.sampleFrames = s.frames;
        e.replacing = s.replacing ? 1 : 0;
        if (useReference)
            referenceProcess(e);
        else
            e.process();
        outL.insert(outL.end(), oL.begin(), oL.end());
        outR.insert(outR.end(), oR.begin(), oR.end());
        pos += s.frames;
    }
}

void expectSameAs(const ReverbEngine& plain, const std::vector<float>& plainL,
                  const std::vector<float>& plainR, const float* program, float rate,
                  const std::vector<Step>& script) {
    EnginePtr fast = makeProgramEngine(rate, program);
    std::vector<float> fastL, fastR;
    runScript(*fast, script, false, fastL, fastR);
    ASSERT_EQ(fastL.size(), plainL.size());
    for (size_t n = 0; n < fastL.size(); ++n) {
        uint32_t a, b, c, d;
        std::memcpy(&a, &fastL[n], 4);
        std::memcpy(&b, &plainL[n], 4);
        std::memcpy(&c, &fastR[n], 4);
        std::memcpy(&d, &plainR[n], 4);
        ASSERT_EQ(a, b) << "left frame " << n;
        ASSERT_EQ(c, d) << "right frame " << n;
    }
    EXPECT_EQ(std::memcmp(fast->loopFeedback, plain.loopFeedback, sizeof fast->loopFeedback), 0);
    EXPECT_EQ(fast->lfoPhase, plain.lfoPhase);
    EXPECT_EQ(fast->rampPos, plain.rampPos);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(fast->lateLine[k].writeIndex, plain.lateLine[k].writeIndex);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(fast->earlyDiffuser[k].delayInt, plain.earlyDiffuser[k].delayInt);
    // Every filter and allpass loop state (the loop shelves' spare lanes aside).
    for (int g = 0; g < kCascadeGroups; ++g) {
        for (int i = 0; i < (g == kLoopCascades ? 2 : 4); ++i) {
            SCOPED_TRACE(testing::Message() << "cascade " << g << " lane " << i);
            EXPECT_EQ(fast->filter.x1[g][i], plain.filter.x1[g][i]);
            EXPECT_EQ(fast->filter.mid[g][i], plain.filter.mid[g][i]);
            EXPECT_EQ(fast->filter.y1[g][i], plain.filter.y1[g][i]);
        }
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fast->blockPeak[i], plain.blockPeak[i]) << "peak " << i;
    EXPECT_EQ(fast->lfoPositive, plain.lfoPositive);
}

// Runs the script through the reference once and through every variant.
void expectSameEverywhere(const float* program, float rate, const std::vector<Step>& script) {
    EnginePtr plain = makeProgramEngine(rate, program);
    std::vector<float> plainL, plainR;
    runScript(*plain, script, true, plainL, plainR);
    const AudioPathIsa chosen = activeAudioPathIsa();
    for (int i = 0; i < kAudioPathIsaCount; ++i) {
        const auto isa = static_cast<AudioPathIsa>(i);
        if (!selectAudioPathIsa(isa)) continue;
        SCOPED_TRACE(audioPathIsaName(isa));
        expectSameAs(*plain, plainL, plainR, program, rate, script);
    }
    selectAudioPathIsa(chosen);
}

constexpr int32_t kNone = kParamCount;

TEST(ReferenceMatch, ProgramZeroWithGlidesAndModes) {
    expectSameEverywhere(kProgram0, 44100.0f,
                         {{4096, true, kNone, 0},
                          {1, true, kNone, 0},
                          {2, false, kNone, 0},
                          {3, true, 9, 0.4f}, // damping redesign between tiny blocks
                          {17, true, kNone, 0},
                          {256, true, 8, 0.3f},   // decay: a new loop gain
                          {5, true, 20, 0.4f},    // volume
                          {511, false, 5, 0.2f},  // late size glide
                          {64, true, 0, 0.9f},    // pre-delay glide
                          {3000, true, 14, 1.0f}, // full depth
                          {777, false, 13, 1.0f}, // fastest modulation
                          {2048, true, 2, 0.05f}, // early size
                          {5000, true, kNone, 0}});
}

TEST(ReferenceMatch, ExtremeSettings) {
    std::vector<float> longest(kParamCount, 1.0f);
    longest[5] = 1.0f; // largest late size
    longest[4] = 0.0f; // full early symmetry
    longest[7] = 0.0f; // full late symmetry
    std::vector<float> shortest(kParamCount, 0.0f);
    shortest[20] = 1.0f;
    shortest[21] = 0.6f;
    std::vector<float> edgy(kProgram0, kProgram0 + kParamCount);
    edgy[8] = 1.0f;  // 100 s decay
    edgy[13] = 1.0f; // full modulation
    edgy[14] = 1.0f;
    const std::vector<Step> script = {{9000, true, kNone, 0},
                                      {300, false, CommandDryOnly, 0},
                                      {4096, true, 21, 0.8f},
                                      {100, true, CommandReset, 0},
                                      {4500, true, kNone, 0}};
    // Values beyond 0..1 (the engine does not clip; the frame does): late
    // delays pushed against the end of their buffers and modulated across it.
    std::vector<float> clamped(kProgram0, kProgram0 + kParamCount);
    clamped[5] = 1.04f;
    clamped[7] = 0.5f;
    clamped[13] = 1.0f;
    clamped[14] = 40.0f;
    for (const std::vector<float>* p : {&longest, &shortest, &edgy, &clamped})
        expectSameEverywhere(p->data(), 44100.0f, script);
    expectSameEverywhere(edgy.data(), 96000.0f, script);
    expectSameEverywhere(kProgram0, 8000.0f, script);
    // Tiny buffers: every Hermite read and every index wraps.
    expectSameEverywhere(edgy.data(), 3.0f, script);
    expectSameEverywhere(kProgram0, 200.0f, script);
}

} // namespace
