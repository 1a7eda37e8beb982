// The impulse-response analysis against responses whose decay and arrival are known.
#include "factory_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr double kRate = 44100.0;

// Exponentially decaying white noise: the textbook diffuse tail, RT60 exactly `rt60`.
std::vector<float> noiseTail(double rt60, double delaySeconds, double lengthSeconds) {
    std::vector<float> out(size_t(lengthSeconds * kRate), 0.0f);
    uint32_t state = 12345;
    // Amplitude factor per sample: after rt60 × kRate samples the gain is 10^-3, which is -60 dB;
    // for rt60 0.3 that is 13230 samples.
    const double perSample = std::pow(10.0, -3.0 / (rt60 * kRate)); // -60 dB over rt60
    double gain = 1.0;
    for (size_t i = size_t(delaySeconds * kRate); i < out.size(); ++i) {
        // Fixed seed and linear congruential step, so every run renders the same noise.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state mapped onto [-1, 1).
        const double white = (double(state >> 8) / double(1u << 24)) * 2.0 - 1.0;
        out[i] = float(white * gain);
        gain *= perSample;
    }
    return out;
}

TEST(ImpulseAnalysis, MeasuresKnownDecayAndArrival) {
    struct Case {
        double rt60, delay, length;
        k27::DecayMethod method;
    };
    const Case cases[] = {
        {0.3, 0.002, 1.0, k27::DecayMethod::T30},
        {2.0, 0.050, 3.0, k27::DecayMethod::T30},
        {2.0, 0.050, 2.2, k27::DecayMethod::T20},       // ends only ~45 dB down: T20
        {40.0, 0.020, 8.0, k27::DecayMethod::Envelope}, // far longer than the render
    };
    for (const Case& c : cases) {
        std::vector<float> ir = noiseTail(c.rt60, c.delay, c.length);
        k27::DecayAnalysis a = k27::analyseImpulseResponse(ir.data(), ir.size(), kRate);
        SCOPED_TRACE(testing::Message() << "rt60 " << c.rt60 << " length " << c.length);
        EXPECT_EQ(a.method, c.method);
        EXPECT_NEAR(a.rt60Seconds, c.rt60, 0.08 * c.rt60);
        // Samples before the delay stay zero, so the true first arrival is at the delay, within
        // two samples.
        EXPECT_NEAR(a.firstArrivalSeconds, c.delay, 2.0 / kRate);
    }
}

TEST(ImpulseAnalysis, BareDelayHasNoTailAndSilenceHasNothing) {
    std::vector<float> ir(size_t(kRate), 0.0f);
    // Sample 441 at 44100 Hz lies 10 ms in.
    ir[441] = 0.5f;
    k27::DecayAnalysis a = k27::analyseImpulseResponse(ir.data(), ir.size(), kRate);
    EXPECT_NEAR(a.firstArrivalSeconds, 0.010, 1e-9);
    // The energy curve drops from 0 dB straight past -35 dB after one sample, so the span bound
    // gives 1/44100 × 60 / 30, about 45 µs.
    EXPECT_LT(a.rt60Seconds, 0.001);

    std::vector<float> silence(1000, 0.0f);
    k27::DecayAnalysis none = k27::analyseImpulseResponse(silence.data(), silence.size(), kRate);
    EXPECT_EQ(none.method, k27::DecayMethod::None);
    // A zero peak returns the default result before any arrival is searched.
    EXPECT_EQ(none.firstArrivalSeconds, -1.0);
}

} // namespace
