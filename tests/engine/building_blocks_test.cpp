// Numeric helpers, shelving filter, delay line steps, Hermite read and ramp.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/building_blocks.h"
#include "engine/dsp_math.h"

namespace {

TEST(DspMath, PhaseWrapAndParabolicSine) {
    struct Case {
        float in, wrapped;
    };
    // 1.0 wraps to 0, and at exactly ±0.5 the result flips to the other sign.
    for (Case c : {Case{0.25f, 0.25f},
                   {0.5f, -0.5f},
                   {0.6f, -0.4f},
                   {-0.6f, 0.4f},
                   {0.75f, -0.25f},
                   {-0.75f, 0.25f},
                   {1.0f, 0.0f},
                   {-0.5f, 0.5f}})
        EXPECT_NEAR(wrapPhase(c.in), c.wrapped, 1e-7f) << c.in;

    struct Sine {
        float p, value;
    };
    // The phase is in cycles: a quarter cycle peaks at ±1, and an eighth gives 0.75 exactly where
    // the true sine gives 0.7071.
    for (Sine c : {Sine{0.25f, 1.0f},
                   {-0.25f, -1.0f},
                   {0.125f, 0.75f},
                   {0.5f, 0.0f},
                   {-0.5f, 0.0f},
                   {0.0f, 0.0f}})
        EXPECT_EQ(parabolicSine(c.p), c.value) << c.p;
}

TEST(DspMath, TanApproxFollowsItsPolynomialNotTheTangent) {
    // π times the upper corner ratio used for maxFreq; there the true tangent is about 10.8, but
    // the polynomial gives about 3.94.
    const float top = 3.1415927f * 0.47058824f;
    EXPECT_NEAR(tanApprox(top), 3.94f, 0.01f);
    EXPECT_NEAR(tanApprox(0.01f), 0.01f, 1e-6f);
    EXPECT_EQ(tanApprox(0.0f), 0.0f);
}

TEST(DspMath, FastLogAndDecibels) {
    // The result at 1 is not exactly zero, and the error reaches about 0.003 at 10.
    EXPECT_NEAR(fastLog10(1.0f), -1.2e-8f, 1e-8f);
    EXPECT_NEAR(fastLog10(2.0f), 0.30103f, 1e-6f);
    EXPECT_NEAR(fastLog10(0.5f), -0.30103f, 1e-6f);
    EXPECT_NEAR(fastLog10(10.0f), 0.99716f, 1e-4f);
    // fastDb reads as 20 × fastLog10: -19.99 at 0.1, and a finite value instead of minus infinity
    // at 0.
    EXPECT_NEAR(fastDb(0.1f), -19.99f, 0.01f);
    EXPECT_NEAR(fastDb(0.0f), -764.6f, 0.1f);
    // Within 0.003 of log10 everywhere in the audio range.
    for (float x = 1e-6f; x < 10.0f; x *= 1.37f)
        EXPECT_NEAR(fastLog10(x), std::log10(x), 0.003f) << x;
}

// ---------------------------------------------------------------------------

ShelfFilter designed(bool low, float rate, float freq, float dB) {
    ShelfFilter f;
    // init must come first: it sets the rate and the corner limits that the shelf designs clamp
    // against.
    f.init(rate);
    if (low)
        f.setLowShelf(freq, dB);
    else
        f.setHighShelf(freq, dB);
    return f;
}

float dcGain(const ShelfFilter& f) {
    // H(z) = (b0 + b1 z⁻¹) / (1 + a1 z⁻¹) at z = 1; nyquistGain takes z = -1.
    return (f.b0 + f.b1) / (1.0f + f.a1);
}
float nyquistGain(const ShelfFilter& f) {
    return (f.b0 - f.b1) / (1.0f - f.a1);
}

TEST(ShelfFilter, GainsAtDcAndNyquist) {
    struct Case {
        bool low;
        float freq, dB, dc, nyquist;
    };
    // 10^(-6/20); the other rows use 10^(12/20) = 3.98107 and 10^(-24/20) = 0.0630957.
    const float g6 = 0.501187f;
    // A low shelf moves the DC gain and keeps Nyquist at 1; a high shelf does the reverse.
    for (Case c : {Case{true, 1000.0f, -6.0f, g6, 1.0f},
                   {false, 1000.0f, -6.0f, 1.0f, g6},
                   {true, 200.0f, 12.0f, 3.98107f, 1.0f},
                   {false, 8000.0f, -24.0f, 1.0f, 0.0630957f}}) {
        const ShelfFilter f = designed(c.low, 44100.0f, c.freq, c.dB);
        EXPECT_NEAR(dcGain(f), c.dc, 2e-5f) << c.low << " " << c.freq;
        EXPECT_NEAR(nyquistGain(f), c.nyquist, 2e-5f) << c.low << " " << c.freq;
        EXPECT_EQ(f.gainDb, c.dB);
        EXPECT_EQ(f.freqHz, c.freq);
    }
}

TEST(ShelfFilter, InitialisedFilterIsSilentAndClampsItsCorner) {
    ShelfFilter f;
    f.init(44100.0f);
    // 44100 × 4.0690105e-5 and 44100 × 0.47058824.
    EXPECT_NEAR(f.minFreq, 1.794f, 0.001f);
    EXPECT_NEAR(f.maxFreq, 20752.9f, 0.1f);
    float x1 = 0.0f, y1 = 0.0f;
    // init leaves every coefficient zero, so before a design the filter outputs 0.
    EXPECT_EQ(f.tick(1.0f, x1, y1), 0.0f);
    EXPECT_EQ(f.tick(-0.5f, x1, y1), 0.0f);

    // 20 kHz is above 32000 × 0.47058824 ≈ 15059 Hz, so the corner is clamped to it; 0 Hz and 1
    // MHz clamp to the lower and upper limits.
    EXPECT_EQ(designed(false, 32000.0f, 20000.0f, 0.0f).freqHz, 32000.0f * 0.47058824f);
    EXPECT_EQ(designed(true, 44100.0f, 0.0f, -3.0f).freqHz, f.minFreq);
    EXPECT_EQ(designed(true, 44100.0f, 1e6f, -3.0f).freqHz, f.maxFreq);
}

// b1 = a1 and the two state offsets cancel; what is left is the rounding of
// the sum b0*x + b1*x1 in 32 bits before a1*y1 is taken off.
TEST(ShelfFilter, ZeroDecibelsPassesTheSignal) {
    for (bool low : {true, false}) {
        ShelfFilter f = designed(low, 44100.0f, 3000.0f, 0.0f);
        EXPECT_EQ(f.b0, 1.0f);
        EXPECT_EQ(f.b1, f.a1);
        float x = 0.3f, x1 = 0.0f, y1 = 0.0f;
        for (int i = 0; i < 200; ++i) {
            // A bounded pseudo-random sequence, folded back by 0.25 whenever it leaves ±2.
            x = x * -1.37f + 0.11f;
            if (std::fabs(x) > 2.0f) x *= 0.25f;
            ASSERT_NEAR(f.tick(x, x1, y1), x, 4e-7f) << i;
        }
    }
}

TEST(ShelfFilter, StatesCarryTheDenormalOffset) {
    ShelfFilter f = designed(true, 44100.0f, 500.0f, -6.0f);
    float x1 = 0.0f, y1 = 0.0f;
    const float y = f.tick(0.25f, x1, y1);
    // Both states store their value plus 2e-20, so silence cannot decay them into subnormals.
    EXPECT_EQ(x1, 0.25f + 2e-20f);
    EXPECT_EQ(y1, y + 2e-20f);
    // The state never reaches the denormal range in silence.
    for (int i = 0; i < 100000; ++i)
        f.tick(0.0f, x1, y1);
    // 100000 silent steps still leave y1 held at the offset's scale, well above the subnormal
    // limit.
    EXPECT_GE(std::fabs(y1), 1e-21f);
    EXPECT_EQ(std::fpclassify(y1), FP_NORMAL);
}

// The cascade keeps three states where two separate shelves keep four: its
// output must be the same to the bit.
TEST(ShelfFilter, CascadeSharesTheMiddleStateExactly) {
    const ShelfFilter hi = designed(false, 44100.0f, 6000.0f, -9.0f);
    const ShelfFilter lo = designed(true, 44100.0f, 150.0f, 4.0f);
    float hx1 = 0.0f, hy1 = 0.0f, lx1 = 0.0f, ly1 = 0.0f;
    float cx1 = 0.0f, cmid = 0.0f, cy1 = 0.0f;
    float x = 0.7f;
    for (int i = 0; i < 5000; ++i) {
        x = x * -1.37f + 0.11f;
        if (std::fabs(x) > 2.0f) x *= 0.25f;
        // The low shelf's input is the high shelf's output, so the high shelf's y1 and the low
        // shelf's x1 hold the same value; the cascade keeps it once as `mid`.
        const float apart = lo.tick(hi.tick(x, hx1, hy1), lx1, ly1);
        const float together = cascadeTick(hi, lo, x, {cx1, cmid, cy1});
        ASSERT_EQ(together, apart) << i;
        // The shared middle state must track the separate low shelf's x1 step by step.
        ASSERT_EQ(cmid, lx1) << i;
    }
}

// ---------------------------------------------------------------------------

struct LineFixture : ::testing::Test {
    DelayLine line{};
    // x1, mid and loopState are the three states of the cascade.
    float x1 = 0.0f, mid = 0.0f, loopState = 0.0f; // the allpass's damping states
    CascadeLane damping() { return {x1, mid, loopState}; }
    // 1000 Hz × 0.01 s + 2 = 12 samples; init returns 0 on success.
    void SetUp() override { ASSERT_EQ(line.init(1000.0f, 0.01f), 0); } // 12 samples
    // Each test releases the buffer that SetUp allocated.
    void TearDown() override { line.release(); }
    void flatShelves() {
        line.highShelf.setHighShelf(1000.0f, 0.0f);
        line.lowShelf.setLowShelf(100.0f, 0.0f);
    }
};

TEST_F(LineFixture, InitSizesTheBufferAndClampsDelays) {
    EXPECT_EQ(line.length, 12);
    struct Case {
        float seconds;
        int32_t delayInt;
        float frac;
    };
    // At 1000 Hz, 0.0025 s is 2.5 samples: 2 and 0.5. Negative times clamp to 0, and 0.5 s clamps
    // to 11, the last index of 12.
    for (Case c : {Case{0.0f, 0, 0.0f},
                   {-0.5f, 0, 0.0f},
                   {0.0025f, 2, 0.5f},
                   {0.011f, 11, 0.0f},
                   {0.5f, 11, 0.0f},
                   {0.0115f, 11, 0.5f}}) {
        line.setDelay(c.seconds);
        EXPECT_EQ(line.delayInt, c.delayInt) << c.seconds;
        EXPECT_NEAR(line.delayFrac, c.frac, 1e-5f) << c.seconds;
    }
}

TEST_F(LineFixture, PlainStepWritesBeforeItReads) {
    // Delay 0 returns the sample just written; 40 steps wrap the 12-sample buffer more than three
    // times.
    for (int32_t delay : {0, 5, 11}) {
        line.clear();
        line.delayInt = delay;
        for (int i = 0; i < 40; ++i) {
            const float got = line.plain(static_cast<float>(i + 1));
            EXPECT_EQ(got, i >= delay ? static_cast<float>(i + 1 - delay) : 0.0f)
                << "delay " << delay << " step " << i;
        }
    }
}

TEST_F(LineFixture, HermiteReadIsExactOnARampAndAcrossTheWrap) {
    // On a straight line the 4-point Hermite read gives the value at the
    // fractional delay exactly.
    for (float frac : {0.0f, 0.25f, 0.5f, 0.875f}) {
        line.clear();
        line.delayInt = 3;
        line.delayFrac = frac;
        // From step 6 onward every point the 4-point read needs has been written, so the result is
        // exactly i - 3 - frac.
        for (int i = 0; i < 30; ++i) {
            const float got = line.plainHermite(static_cast<float>(i));
            if (i >= 6) {
                EXPECT_NEAR(got, static_cast<float>(i - 3) - frac, 1e-5f) << frac << " " << i;
            }
        }
    }
    line.clear();
    line.delayInt = 2;
    line.delayFrac = 0.0f;
    float in[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float got[4];
    for (int i = 0; i < 4; ++i)
        got[i] = line.plainHermite(in[i]);
    // The impulse goes in on step 0 and comes out on step 2.
    EXPECT_EQ(got[2], 1.0f); // fraction 0 returns the sample exactly delayInt old
}

TEST_F(LineFixture, AllpassLoopDelaysOneMoreAndKeepsEnergy) {
    // The shelves must be 0 dB, or the loop would lose energy and the sums below would fail.
    flatShelves();
    line.delayInt = 4;
    // g = 0: the whole signal passes once, delayInt + 1 steps late.
    std::vector<float> y;
    for (int i = 0; i < 10; ++i)
        y.push_back(line.allpass(i == 0 ? 1.0f : 0.0f, damping()));
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(y[i], i == 5 ? 1.0f : 0.0f, 1e-18f) << i;

    // g = 0.6: a lossless allpass; its impulse response has unit energy.
    line.clear();
    x1 = mid = loopState = 0.0f;
    flatShelves();
    line.delayInt = 4;
    line.allpassCoef = 0.6f;
    double energy = 0.0;
    for (int i = 0; i < 2000; ++i) {
        const float v = line.allpassHermite(i == 0 ? 1.0f : 0.0f, damping());
        if (i == 0) {
            // The direct path gives -g = -0.6 at once; the loop's first return gives 1 - g² = 0.64
            // on step 5.
            EXPECT_FLOAT_EQ(v, -0.6f);
        }
        if (i == 5) {
            EXPECT_FLOAT_EQ(v, 1.0f - 0.36f);
        }
        energy += double(v) * v;
    }
    // The squares summed over 2000 steps must give 1.
    EXPECT_NEAR(energy, 1.0, 1e-5);
}

TEST_F(LineFixture, ClearSilencesInPlaceAndKeepsTheFraction) {
    line.delayFrac = 0.5f;
    line.allpassCoef = 0.3f;
    flatShelves();
    for (int i = 0; i < 7; ++i)
        line.allpass(1.0f, damping());
    float* const buffer = line.buffer;
    line.clear();
    // clear zeroes the existing buffer rather than allocating a new one.
    EXPECT_EQ(line.buffer, buffer);
    for (int i = 0; i < line.length; ++i)
        EXPECT_EQ(line.buffer[i], 0.0f);
    EXPECT_EQ(line.writeIndex, 0);
    EXPECT_EQ(line.allpassCoef, 0.0f);
    EXPECT_EQ(line.delayFrac, 0.5f);
    // clear zeroes the shelf coefficients but keeps the rate-based corner limit set by init.
    EXPECT_EQ(line.lowShelf.b0, 0.0f);
    EXPECT_EQ(line.lowShelf.maxFreq, 1000.0f * 0.47058824f);
}

// ---------------------------------------------------------------------------

TEST(ParamRamp, GlidesInAStraightLineAndStopsOneSampleAfterArriving) {
    RampPair pair{0.0f, 0.0f};
    float pos = 0.0f;
    uint8_t active = 1;
    std::vector<float> seen;
    int ticks = 0;
    while (active && ticks < 10) {
        // The value is start + pos × (target - start), taken before pos advances.
        rampInterpolate(pair, pos, 1.0f);
        seen.push_back(pair.now);
        rampTick(pos, 0.25f, active);
        ++ticks;
    }
    // Five values with step 0.25; the flag clears on the tick after 1.0 is reached.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));

    // A restart at pos 0 takes the present value as the new start.
    pair = {0.0f, 0.4f};
    rampInterpolate(pair, 0.0f, 1.0f);
    // The pair holds {start, now}: at pos 0, start takes the present 0.4.
    EXPECT_EQ(pair.start, 0.4f);
    EXPECT_EQ(pair.now, 0.4f);

    EXPECT_FLOAT_EQ(rampStepFor(0.1f, 44100.0f), 1.0f / 4410.0f);
    // A 0 s glide still takes one whole step, so it completes in a single sample.
    EXPECT_FLOAT_EQ(rampStepFor(0.0f, 44100.0f), 1.0f); // at least one sample
}

TEST(Oscillator, WrapsAndMixLawWeighs) {
    float phase = 0.45f;
    // 0.45 + 0.1 = 0.55 wraps to -0.45.
    EXPECT_NEAR(oscillatorTick(phase, 0.1f), -0.45f, 1e-6f);
    const float before = phase;
    EXPECT_EQ(oscillatorTick(phase, 0.0f), before); // Mod Frq 0 stands still
    // The listed pairs all fit u × (2 - u): 0.25 × 1.75 = 0.4375 and 0.5 × 1.5 = 0.75.
    for (auto [u, g] : {std::pair{0.0f, 0.0f}, {0.25f, 0.4375f}, {0.5f, 0.75f}, {1.0f, 1.0f}})
        EXPECT_EQ(mixLaw(u), g);
}

} // namespace
