// Parameter updates (targets, loop gain, filters, mixes, volume) and the two
// engine commands.
#include <cmath>

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

// Each test gets its own engine at 44.1 kHz, built by makeEngine with no program applied.
struct Updates : ::testing::Test {
    EnginePtr engine = makeEngine(44100.0f);
    ReverbEngine& e = *engine;
};

TEST_F(Updates, PreDelayTargetsFollowTheSymmetry) {
    // A value of 0.5 gives 100 ms, stored as 0.1 s. Symmetry splits the total: 1 puts all 0.2 s on
    // the left, and 0 puts it all on the right. Clearing rampActive before each case shows that
    // the setting restarts the ramp at position 0.
    e.setParameter(0, 0.5f); // 100 ms
    struct Case {
        float symmetry, left, right;
    };
    for (Case c : {Case{0.5f, 0.1f, 0.1f}, {1.0f, 0.2f, 0.0f}, {0.0f, 0.0f, 0.2f}}) {
        e.rampActive = 0;
        e.setParameter(1, c.symmetry);
        EXPECT_NEAR(e.shortDelayTarget[0], c.left, 1e-7f) << c.symmetry;
        EXPECT_NEAR(e.shortDelayTarget[1], c.right, 1e-7f) << c.symmetry;
        EXPECT_EQ(e.rampActive, 1);
        EXPECT_EQ(e.rampPos, 0.0f);
    }
}

TEST_F(Updates, EarlyAndLateTargetsAreNotePeriods) {
    e.setParameter(2, 0.5f); // note 48
    e.setParameter(4, 0.5f); // no symmetry
    // At symmetry 0.5 both lines of a pair share one period. Successive pairs are 4 semitones
    // apart: 7.645 × 1.2599 ≈ 9.631.
    const float early[6] = {7.645f, 7.645f, 9.631f, 9.631f, 12.135f, 12.135f};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(e.shortDelayTarget[2 + k] * 1000.0f, early[k], 1e-3f);

    e.setParameter(5, 0.5f); // note 12
    e.setParameter(7, 0.5f);
    // The late pairs step by 3 semitones: 61.156 × 1.1892 ≈ 72.727.
    const float late[8] = {61.156f, 61.156f, 72.727f,  72.727f,
                           86.488f, 86.488f, 102.852f, 102.852f};
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(e.lateDelayTarget[k] * 1000.0f, late[k], 1e-3f);
    EXPECT_EQ(e.loopGain, 0.0f); // no decay yet: a gain of 0, not a fault

    // Symmetry: left lines 4 semitones up (shorter), right lines 4 down.
    float plain[6];
    for (int k = 0; k < 6; ++k)
        plain[k] = e.shortDelayTarget[2 + k];
    e.setParameter(4, 1.0f);
    // Symmetry 1 means 4 semitones. Left periods shrink by 2^(-4/12) ≈ 0.7937, and right periods
    // grow by 2^(4/12) ≈ 1.2599.
    EXPECT_EQ(e.earlySymmetry, 4.0f);
    for (int k = 0; k < 6; k += 2) {
        EXPECT_NEAR(e.shortDelayTarget[2 + k] / plain[k], 0.793700526f, 1e-6f);
        EXPECT_NEAR(e.shortDelayTarget[3 + k] / plain[k + 1], 1.25992105f, 1e-6f);
    }
    // Note 69 gives one period of 440 Hz.
    EXPECT_FLOAT_EQ(noteDelay(69.0f), 1.0f / 440.0f);
}

TEST_F(Updates, DecaySetsLoopGainAtOnceWithoutTheRamp) {
    e.setParameter(5, 0.5f);
    e.setParameter(7, 0.5f);
    // Setting the ramp off and at its end shows that updateDecay leaves the ramp alone.
    e.process(); // sampleFrames 0: nothing happens
    e.rampActive = 0;
    e.rampPos = 1.0f;
    struct Case {
        float seconds, gain, tolerance;
    };
    for (Case c : {Case{1.0f, 0.4914f, 1e-4f}, {0.1f, 0.000821f, 1e-6f}, {10.0f, 0.9314f, 1e-4f}}) {
        updateDecay(e, c.seconds);
        EXPECT_NEAR(e.loopGain, c.gain, c.tolerance) << c.seconds;
        EXPECT_EQ(e.rampActive, 0);
    }
    e.setParameter(6, 0.4f); // late diffusion leaves the loop delays plain
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(e.lateLine[k].allpassCoef, 0.4f);
    EXPECT_EQ(e.lateLine[6].allpassCoef, 0.0f);
    EXPECT_EQ(e.lateLine[7].allpassCoef, 0.0f);
}

TEST_F(Updates, ModulationRateAndDepth) {
    e.setParameter(13, 1.0f);
    // Rate 1 gives a step of about 4.535e-5 per frame. Depth 1 sets a target of 0.001 and restarts
    // the ramp.
    EXPECT_NEAR(e.lfoStep, 4.535e-5f, 1e-8f);
    e.rampActive = 0;
    e.setParameter(14, 1.0f);
    EXPECT_EQ(e.modDepthTarget, 0.001f);
    EXPECT_EQ(e.rampActive, 1);
}

TEST_F(Updates, DampingPairsDesignInEitherOrder) {
    applyProgram(e, kProgram0);
    // These 16 low shelves are all designed from the same damping pair.
    const ShelfFilter* lows[16] = {&e.loopLowShelf[0], &e.loopLowShelf[1], &e.earlyLowShelf[0],
                                   &e.earlyLowShelf[1]};
    for (int k = 0; k < 6; ++k) {
        lows[4 + k] = &e.earlyDiffuser[k].lowShelf;
        lows[10 + k] = &e.lateLine[k].lowShelf;
    }
    // Gain after frequency and frequency after gain give the same filters.
    e.setParameter(9, 0.4f);
    e.setParameter(10, 0.7f);
    const ShelfFilter reference = *lows[0];
    e.setParameter(CommandReset, 0.0f);
    // Reset cleared the remembered frequency to 0, so designing from the gain alone clamps the
    // corner to minFreq. Setting the frequency afterwards then gives the same coefficients as the
    // other order.
    e.setParameter(10, 0.7f); // designs at minFreq: the remembered 0 Hz clamps up
    EXPECT_EQ(lows[3]->freqHz, lows[3]->minFreq);
    e.setParameter(9, 0.4f);
    for (const ShelfFilter* f : lows) {
        EXPECT_EQ(f->b0, reference.b0);
        EXPECT_EQ(f->b1, reference.b1);
        EXPECT_EQ(f->a1, reference.a1);
    }
    // 0 dB is flat whatever the corner.
    e.setParameter(10, 0.0f);
    // A 0 dB shelf has b0 = 1 and b1 = a1, whatever its corner.
    for (const ShelfFilter* f : lows) {
        EXPECT_EQ(f->b0, 1.0f);
        EXPECT_EQ(f->b1, f->a1);
    }
    // The plain loop delays' own shelves belong to no group.
    EXPECT_EQ(e.lateLine[6].lowShelf.b0, 0.0f);
    EXPECT_EQ(e.lateLine[7].highShelf.b0, 0.0f);
}

TEST(UpdatesAt32k, HighShelfCornerClampsAndIsRemembered) {
    EnginePtr engine = makeEngine(32000.0f);
    ReverbEngine& e = *engine;
    e.setParameter(17, 1.0f); // 20000 Hz
    // At 32 kHz the corner clamps to 32000 × 0.47058824 ≈ 15058.8 Hz. The later gain change
    // designs at that clamped corner.
    EXPECT_NEAR(e.eqHighShelf[0].freqHz, 15058.8f, 0.05f);
    e.setParameter(18, 0.25f); // -12 dB designs at the clamped corner
    EXPECT_NEAR(e.eqHighShelf[1].freqHz, 15058.8f, 0.05f);
    EXPECT_EQ(e.eqHighShelf[1].gainDb, -12.0f);
}

TEST_F(Updates, MixLawsAndVolume) {
    struct Mix {
        float x, first, second;
    };
    // Both mix parameters use the same law: first = 1 − x² and second = 1 − (1 − x)². At x = 0.25
    // these give 0.9375 and 0.4375.
    for (Mix m : {Mix{0.0f, 1.0f, 0.0f},
                  {0.25f, 0.9375f, 0.4375f},
                  {0.5f, 0.75f, 0.75f},
                  {0.75f, 0.4375f, 0.9375f},
                  {1.0f, 0.0f, 1.0f}}) {
        e.setParameter(19, m.x);
        e.setParameter(21, m.x);
        EXPECT_EQ(e.earlyGainL, m.first);
        EXPECT_EQ(e.earlyGainR, m.first);
        EXPECT_EQ(e.lateGainL, m.second);
        EXPECT_EQ(e.lateGainR, m.second);
        EXPECT_EQ(e.dryGainL, m.first);
        EXPECT_EQ(e.dryGainR, m.first);
        EXPECT_EQ(e.wetGainL, m.second);
        EXPECT_EQ(e.wetGainR, m.second);
    }
    // Volume follows −24·(1 − v) dB: 0 gives 10^(−24/20) ≈ 0.0631, and 0.75 gives −6 dB ≈ 0.5012.
    for (auto [v, gain] : {std::pair{0.0f, 0.0630957f}, {0.75f, 0.501187f}, {1.0f, 1.0f}}) {
        e.setParameter(20, v);
        EXPECT_NEAR(e.volume, gain, 1e-6f);
    }
}

TEST_F(Updates, ResetClearsStateButKeepsValuesAndTargets) {
    applyProgram(e, kProgram0);
    std::vector<float> in = noise(4096, 7);
    // Rendering first fills the buffers, filters and peaks, so the reset has real state to clear.
    render(e, in, in, 512);
    const float loopGain = e.loopGain;
    const float target = e.lateDelayTarget[3];
    const float volume = e.volume;
    const float peak = e.blockPeak[0];
    const float frac = e.lateLine[2].delayFrac;
    float* const buffer = e.lateLine[2].buffer;

    e.setParameter(CommandReset, 0.0f);
    // Reset clears the gains to dry only, stops the oscillator, parks the ramp at its end and
    // clears its current values. It also zeroes the delay lines and their coefficients, but keeps
    // each shelf's rate-derived constants.
    EXPECT_EQ(e.dryGainL, 1.0f);
    EXPECT_EQ(e.wetGainR, 0.0f);
    EXPECT_EQ(e.lfoStep, 0.0f);
    EXPECT_EQ(e.lfoPhase, 0.0f);
    EXPECT_EQ(e.rampPos, 1.0f);
    EXPECT_EQ(e.rampActive, 1);
    for (const RampPair& p : e.rampPair)
        EXPECT_EQ(p.now, 0.0f);
    for (const DelayLine* d : {&e.preDelayR, &e.earlyDiffuser[5], &e.lateLine[2], &e.lateLine[7]}) {
        EXPECT_EQ(d->writeIndex, 0);
        EXPECT_EQ(d->allpassCoef, 0.0f);
        EXPECT_EQ(d->highShelf.b0, 0.0f);
        EXPECT_EQ(d->lowShelf.piOverFs, 3.1415927f / 44100.0f);
        for (int32_t i = 0; i < d->length; ++i)
            ASSERT_EQ(d->buffer[i], 0.0f);
    }
    EXPECT_EQ(e.eqLowShelf[1].b0, 0.0f);
    EXPECT_EQ(e.eqLowShelf[1].maxFreq, 44100.0f * 0.47058824f);
    for (const auto* states : {&e.filter.x1, &e.filter.mid, &e.filter.y1})
        for (const auto& group : *states)
            for (float v : group)
                ASSERT_EQ(v, 0.0f);
    // Buffers keep their memory, and the fractional delays, loop gain, targets, volume, peaks and
    // record values all survive the reset.
    EXPECT_EQ(e.lateLine[2].buffer, buffer);
    EXPECT_EQ(e.lateLine[2].delayFrac, frac);
    EXPECT_EQ(e.loopGain, loopGain);
    EXPECT_EQ(e.lateDelayTarget[3], target);
    EXPECT_EQ(e.volume, volume);
    EXPECT_EQ(e.blockPeak[0], peak);
    EXPECT_EQ(e.params[20].normalized, 1.0f);

    // Alone, the reset leaves the dry input scaled by the volume, delays jump
    // to their targets on the next sample and the oscillator stands still.
    std::vector<float> probe = noise(64, 9);
    // With the dry gain at 1 and the wet gain at 0, the output is exactly the input times the
    // volume. The ramp, parked at its end, finishes in one tick, so the late delays land on their
    // targets, and the stopped oscillator keeps phase 0.
    Stereo out = render(e, probe, probe, 64);
    for (size_t n = 0; n < probe.size(); ++n)
        ASSERT_EQ(out.l[n], probe[n] * volume);
    EXPECT_EQ(e.rampActive, 0);
    EXPECT_EQ(e.lateDelayNow[3], target);
    EXPECT_EQ(e.lfoPhase, 0.0f);
}

} // namespace
