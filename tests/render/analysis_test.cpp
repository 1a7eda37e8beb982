// The response measurements against signals whose answer is known by construction.
#include "tools/render/analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace an = k27::analysis;

namespace {

// White noise whose amplitude falls 60 dB in rt60 seconds.
std::vector<float> decayingNoise(double rate, double rt60, double seconds, unsigned seed,
                                 size_t silenceBefore = 0) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.25);
    std::vector<float> x(silenceBefore + size_t(seconds * rate), 0.0f);
    for (size_t i = silenceBefore; i < x.size(); ++i) {
        const double t = double(i - silenceBefore) / rate;
        x[i] = float(noise(rng) * std::pow(10.0, -3.0 * t / rt60));
    }
    return x;
}

// Decaying white noise for the octave bands: a sine every 20 Hz from 20 Hz to 12 kHz with random
// phases. Its spectrum is white like random noise, but the energy in a band is the same in every
// twentieth of a second, while one realization of random noise gives a 125 Hz band whose decay is
// itself off by several percent.
std::vector<float> decayingMultisine(double rate, double rt60, double seconds, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> phase(0.0, 2.0 * M_PI);
    const size_t n = size_t(seconds * rate);
    std::vector<double> sum(n, 0.0);
    for (double f = 20.0; f <= 12000.0; f += 20.0) {
        // A rotating phasor instead of sin() per sample.
        const double w = 2.0 * M_PI * f / rate, p = phase(rng);
        double re = std::cos(p), im = std::sin(p);
        const double c = std::cos(w), s = std::sin(w);
        for (size_t i = 0; i < n; ++i) {
            sum[i] += im;
            const double r2 = re * c - im * s;
            im = re * s + im * c;
            re = r2;
        }
    }
    std::vector<float> x(n);
    const double decayPerSample = std::pow(10.0, -3.0 / (rt60 * rate));
    double g = 0.01;
    for (size_t i = 0; i < n; ++i, g *= decayPerSample)
        x[i] = float(sum[i] * g);
    return x;
}

// One sine at each band centre, each band decaying with its own RT60: every band's measurement
// must find its own decay and not its neighbours'.
std::vector<float> bandwiseDecay(double rate, const double (&rt60)[an::kBandCount],
                                 double seconds) {
    std::vector<float> x(size_t(seconds * rate), 0.0f);
    for (int b = 0; b < an::kBandCount; ++b)
        for (size_t i = 0; i < x.size(); ++i) {
            const double t = double(i) / rate;
            x[i] += float(0.1 * std::sin(2.0 * M_PI * an::kBandCentres[b] * t + b) *
                          std::pow(10.0, -3.0 * t / rt60[b]));
        }
    return x;
}

void expectWithin5Percent(const an::DecayFit& fit, double expected, const char* what) {
    ASSERT_TRUE(fit.valid) << what;
    EXPECT_NEAR(fit.rt60, expected, 0.05 * expected) << what;
}

} // namespace

TEST(Analysis, DecayingNoiseRt60PerChannelAndBand) {
    // Each channel its own decay; white noise decays at the same rate in every band.
    struct Case {
        double rate, left, right;
    } cases[] = {{44100.0, 0.9, 2.4}, {48000.0, 1.8, 0.6}};
    for (const Case& c : cases) {
        const double length = 1.3 * std::max(c.left, c.right); // ends near -78 dB
        const std::vector<float> l = decayingMultisine(c.rate, c.left, length, 1);
        const std::vector<float> r = decayingMultisine(c.rate, c.right, length, 2);
        const an::ResponseAnalysis a = an::analyzeResponse(l.data(), r.data(), l.size(), c.rate);
        const double expected[2] = {c.left, c.right};
        for (int ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz, channel " << ch);
            expectWithin5Percent(a.channels[ch].decay, expected[ch], "broadband");
            EXPECT_STREQ(a.channels[ch].decay.method, "T30");
            for (int b = 0; b < an::kBandCount; ++b)
                expectWithin5Percent(a.channels[ch].bands[b], expected[ch],
                                     std::to_string(int(an::kBandCentres[b])).c_str());
        }
    }
}

TEST(Analysis, EachBandFindsItsOwnDecay) {
    // Neighbours differ by a quarter, more than in real rooms.
    const double rt60[an::kBandCount] = {2.4, 1.9, 1.5, 1.2, 0.95, 0.75, 0.6};
    const std::vector<float> x = bandwiseDecay(48000.0, rt60, 2.6);
    const an::ResponseAnalysis a = an::analyzeResponse(x.data(), x.data(), x.size(), 48000.0);
    for (int b = 0; b < an::kBandCount; ++b)
        expectWithin5Percent(a.channels[0].bands[b], rt60[b],
                             std::to_string(int(an::kBandCentres[b])).c_str());
}

TEST(Analysis, RecordingThatStopsWhileDecayingIsCompensated) {
    // Cut while still decaying, the curve bends down at its end; the energy after the cut is
    // estimated and added back. At -45 dB T30 is measured, at -36 dB only T20 is in reach.
    const double rt60 = 1.5;
    for (double cutDb : {45.0, 36.0}) {
        SCOPED_TRACE(cutDb);
        const std::vector<float> x = decayingMultisine(44100.0, rt60, rt60 * cutDb / 60.0, 3);
        const an::DecayFit fit = an::measureDecay(x.data(), x.size(), 44100.0, nullptr);
        expectWithin5Percent(fit, rt60, "cut");
        EXPECT_STREQ(fit.method, cutDb > 40.0 ? "T30" : "T20");
    }
}

TEST(Analysis, ShortRecordingFallsBackToT20OrNothing) {
    // Ends near -33 dB: T30 is out of reach, T20 is not.
    const std::vector<float> x = decayingNoise(44100.0, 1.0, 0.55, 4);
    const an::DecayFit t20 = an::measureDecay(x.data(), x.size(), 44100.0, nullptr);
    expectWithin5Percent(t20, 1.0, "T20");
    EXPECT_STREQ(t20.method, "T20");
    // Ends near -12 dB: nothing to fit.
    const std::vector<float> y = decayingNoise(44100.0, 1.0, 0.2, 4);
    EXPECT_FALSE(an::measureDecay(y.data(), y.size(), 44100.0, nullptr).valid);
    const std::vector<float> silence(1000, 0.0f);
    EXPECT_FALSE(an::measureDecay(silence.data(), silence.size(), 44100.0, nullptr).valid);
}

TEST(Analysis, FirstArrivalAndDecayStartCountFromTheirReferences) {
    // 25 ms of silence before the response: the first arrival; a decay measured from the frame
    // where the input stopped ignores what came before.
    const double rate = 44100.0;
    std::vector<float> l = decayingNoise(rate, 0.8, 1.2, 6, 1102);
    l[1102] = 0.9f; // a clear onset
    std::vector<float> r = l;
    const an::ResponseAnalysis a = an::analyzeResponse(l.data(), r.data(), l.size(), rate);
    EXPECT_NEAR(a.channels[0].firstArrival, 1102.0 / rate, 1e-9);

    // The same response after 0.5 s of loud input that stopped at frame 22050.
    std::vector<float> withInput(22050, 0.5f);
    withInput.insert(withInput.end(), l.begin(), l.end());
    const an::ResponseAnalysis b =
        an::analyzeResponse(withInput.data(), withInput.data(), withInput.size(), rate, 22050, 0);
    expectWithin5Percent(b.channels[0].decay, 0.8, "decay after the input");
    EXPECT_NEAR(b.tailStart, 0.5, 1e-9) << "the tail never starts before the input stops";

    const std::vector<float> silence(500, 0.0f);
    EXPECT_EQ(an::firstArrival(silence.data(), silence.size()), -1);
}

TEST(Analysis, FirstArrivalOfAResponseWhoseFirstPathsNearlyCancel) {
    // The early and late paths' first samples cancel down to -50 dB of the peak at 35 ms; the
    // louder part follows at 160 ms. A rendered response has no noise floor: -60 dB finds the
    // arrival, while the -40 dB taken for a recorded input's onset would miss it.
    const double rate = 44100.0;
    std::vector<float> x = decayingNoise(rate, 1.0, 1.0, 9, size_t(0.160 * rate));
    const size_t early = size_t(0.035 * rate);
    for (size_t i = early; i < early + 64; ++i)
        x[i] = 0.004f * (i % 2 ? 1.0f : -1.0f); // peak of the noise near 1.3: about -50 dB
    EXPECT_EQ(an::firstArrival(x.data(), x.size()), long(early));
    EXPECT_GE(an::firstArrival(x.data(), x.size(), an::kInputOnsetThresholdDb), long(0.160 * rate));
    const an::ResponseAnalysis a = an::analyzeResponse(x.data(), x.data(), x.size(), rate);
    EXPECT_NEAR(a.channels[0].firstArrival, double(early) / rate, 1e-9);
}

TEST(Analysis, TailFarLongerThanTheRecordingIsMeasuredByItsEnvelope) {
    // measureLongDecay keeps the Schroeder fit where it is in reach and falls back to the
    // envelope's slope for a tail of 40 s recorded for 8 s (only 12 dB of decay).
    struct Case {
        double rt60, delay, length;
        const char* method;
    } cases[] = {
        {0.3, 0.002, 1.0, "T30"}, {2.0, 0.050, 3.0, "T30"}, {40.0, 0.020, 8.0, "envelope"}};
    const double rate = 44100.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rt60);
        const size_t delay = size_t(c.delay * rate);
        const std::vector<float> x = decayingNoise(rate, c.rt60, c.length - c.delay, 10, delay);
        const an::DecayFit fit = an::measureLongDecay(x.data(), x.size(), rate);
        ASSERT_TRUE(fit.valid);
        EXPECT_STREQ(fit.method, c.method);
        EXPECT_NEAR(fit.rt60, c.rt60, 0.08 * c.rt60);
    }
    // The plain Schroeder fit has nothing to offer for the long tail.
    const std::vector<float> endless = decayingNoise(rate, 40.0, 8.0, 11);
    EXPECT_FALSE(an::measureDecay(endless.data(), endless.size(), rate, nullptr).valid);
    EXPECT_FALSE(an::measureLongDecay(endless.data(), 100, rate).valid) << "too short to fit";
}

TEST(Analysis, TailLevelIsTheLastWindowAgainstTheLoudest) {
    // 1 s decaying 60 dB with 0.25 s windows aligned to the end: the last window's mean energy
    // lies 45 dB under the first's. Silence and a signal shorter than a window read 0.
    const double rate = 48000.0;
    const std::vector<float> x = decayingNoise(rate, 1.0, 1.0, 12);
    EXPECT_NEAR(an::tailLevelDb(x.data(), x.size(), rate, 0.25), -45.0, 1.0);
    const std::vector<float> silence(48000, 0.0f);
    EXPECT_EQ(an::tailLevelDb(silence.data(), silence.size(), rate, 0.25), 0.0);
    EXPECT_EQ(an::tailLevelDb(x.data(), 1000, rate, 0.25), 0.0);
}

TEST(Analysis, TailCorrelation) {
    const std::vector<float> a = decayingNoise(44100.0, 1.0, 1.0, 7);
    const std::vector<float> b = decayingNoise(44100.0, 1.0, 1.0, 8);
    std::vector<float> minus(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        minus[i] = -a[i];
    EXPECT_NEAR(an::correlation(a.data(), a.data(), a.size()), 1.0, 1e-9);
    EXPECT_NEAR(an::correlation(a.data(), minus.data(), a.size()), -1.0, 1e-9);
    EXPECT_NEAR(an::correlation(a.data(), b.data(), a.size()), 0.0, 0.05);
    const std::vector<float> silence(a.size(), 0.0f);
    EXPECT_EQ(an::correlation(a.data(), silence.data(), a.size()), 0.0);
}

TEST(Analysis, EchoDensityTellsDiffuseFromSparse) {
    const double rate = 44100.0;
    const std::vector<float> noise = decayingNoise(rate, 100.0, 0.5, 21); // nearly steady
    std::vector<float> sparse(noise.size(), 0.0f);
    for (size_t i = 0; i < sparse.size(); i += size_t(0.03 * rate)) // an echo every 30 ms
        sparse[i] = 0.5f;
    // Faint noise between loud echoes: the windows holding an echo carry the weight.
    std::vector<float> echoesOverHiss = sparse;
    for (size_t i = 0; i < noise.size(); ++i)
        echoesOverHiss[i] += 0.001f * noise[i];
    const size_t n = noise.size();
    EXPECT_NEAR(an::echoDensity(noise.data(), n, rate, 0, n), 1.0, 0.1);
    EXPECT_LT(an::echoDensity(sparse.data(), n, rate, 0, n), 0.05);
    EXPECT_LT(an::echoDensity(echoesOverHiss.data(), n, rate, 0, n), 0.1);
    const std::vector<float> silence(n, 0.0f);
    EXPECT_EQ(an::echoDensity(silence.data(), n, rate, 0, n), 0.0);
    EXPECT_EQ(an::echoDensity(noise.data(), n, rate, 0, 100), 0.0); // no window fits
}

TEST(Analysis, SpectralCentroid) {
    const double rate = 44100.0;
    std::vector<float> sine(32768);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = float(std::sin(2.0 * M_PI * 1000.0 * double(i) / rate));
    EXPECT_NEAR(an::spectralCentroid(sine.data(), sine.size(), rate), 1000.0, 10.0);
    // White noise spreads evenly up to Nyquist: the centre lies at a quarter of the rate.
    const std::vector<float> noise = decayingNoise(rate, 100.0, 1.0, 5);
    EXPECT_NEAR(an::spectralCentroid(noise.data(), noise.size(), rate), rate / 4.0, 0.03 * rate);
    const std::vector<float> silence(1000, 0.0f);
    EXPECT_EQ(an::spectralCentroid(silence.data(), silence.size(), rate), 0.0);
}

TEST(Analysis, DiscreteEchoesAndWhatSmearsThem) {
    const double rate = 44100.0;
    const size_t period = size_t(0.25 * rate);
    // Clean repeats every 250 ms, each 6 dB under the one before.
    std::vector<float> clean(size_t(1.2 * rate), 0.0f);
    float level = 1.0f;
    for (size_t i = size_t(0.1 * rate); i < clean.size(); i += period, level *= 0.5f)
        clean[i] = level;
    const std::vector<an::Echo> echoes = an::discreteEchoes(clean.data(), clean.size(), rate, 20.0);
    ASSERT_EQ(echoes.size(), 4u); // the fifth lies 24 dB down
    for (size_t k = 0; k < echoes.size(); ++k) {
        EXPECT_NEAR(echoes[k].time, 0.1 + 0.25 * double(k), 0.001) << k;
        EXPECT_NEAR(echoes[k].levelDb, -6.02 * double(k), 0.01) << k;
        EXPECT_EQ(echoes[k].clarityDb, 99.0) << k;
    }

    // The same repeats each followed by a diffuse 0.3 s tail: they still stand out, but barely
    // above what follows them; a diffuse tail alone has no clear echo at all.
    const std::vector<float> tail = decayingNoise(rate, 0.3, 0.3, 3);
    std::vector<float> smeared = clean;
    for (size_t i = 0; i < clean.size(); ++i)
        if (clean[i] != 0.0f)
            for (size_t k = 1; k < tail.size() && i + k < smeared.size(); ++k)
                smeared[i + k] += clean[i] * tail[k];
    for (const an::Echo& e : an::discreteEchoes(smeared.data(), smeared.size(), rate, 20.0))
        EXPECT_LT(e.clarityDb, 10.0) << e.time;
    const std::vector<float> diffuse = decayingNoise(rate, 1.0, 1.0, 4);
    for (const an::Echo& e : an::discreteEchoes(diffuse.data(), diffuse.size(), rate, 20.0))
        EXPECT_LT(e.clarityDb, 3.0) << e.time;
    const std::vector<float> silence(1000, 0.0f);
    EXPECT_TRUE(an::discreteEchoes(silence.data(), silence.size(), rate).empty());
}

TEST(Analysis, RelativeDifference) {
    const std::vector<float> a = decayingNoise(44100.0, 1.0, 1.0, 9);
    const std::vector<float> b = decayingNoise(44100.0, 1.0, 1.0, 10);
    std::vector<float> minus(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        minus[i] = -a[i];
    EXPECT_EQ(an::relativeDifference(a.data(), a.data(), a.size()), 0.0);
    EXPECT_NEAR(an::relativeDifference(a.data(), b.data(), a.size()), 1.0, 0.05);
    EXPECT_NEAR(an::relativeDifference(a.data(), minus.data(), a.size()), 2.0, 1e-9);
    const std::vector<float> silence(a.size(), 0.0f);
    EXPECT_EQ(an::relativeDifference(silence.data(), silence.data(), a.size()), 0.0);
}
