// k27-demo-signals: the dry test signals of the demo, synthesized here so that nothing has to
// be downloaded.
//
//   k27-demo-signals percussion OUT.wav   a stereo drum phrase (kick, snare, hi-hat, toms), 4 bars
//   k27-demo-signals speech OUT.wav       a mono speech-like phrase: a glottal pulse train with
//                                         gliding pitch through moving vowel formants, in syllables
//
// Both are deterministic (fixed random seed), 44.1 kHz, 24-bit WAV, peaking at -3 dBFS.
#include "tools/render/audio_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace k27::render;

namespace {

// Every duration in this tool is in seconds and is turned into samples through this rate, which
// main also hands to the writer as an int.
constexpr double kRate = 44100.0;

// Both channels have the same length and start at zero, so add() can mix hits into them with +=.
struct Stereo {
    std::vector<float> l, r;
    explicit Stereo(size_t n) : l(n, 0.0f), r(n, 0.0f) {}
};

// A resonant band-pass (constant 0 dB peak gain), for the formants and drum bodies.
struct Resonator {
    // The numerator is (b0, 0, b2), so there is no b1 term. The x and y fields are the filter's
    // memory and start at zero. The coefficients have no initial value, so set() must run before
    // run().
    double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // This is the cookbook band-pass with a 0 dB peak, normalized by a0. It can be called again
    // while running, as speech() does every sample: it changes only the coefficients and keeps the
    // memory, so the centre can glide. Example: f = 1800, q = 0.7 gives w ≈ 0.2565 and alpha ≈
    // 0.2537 / 1.4 ≈ 0.181.
    void set(double f, double q) {
        const double w = 2.0 * M_PI * f / kRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double run(double x) {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Pan -1..1 maps to an angle 0..π/2, which gives constant power: gl² + gr² = gain². At pan 0 each
// side gets 0.707·gain. At pan 0.45 the angle is about 1.139 rad, so left ≈ 0.418 and right ≈
// 0.908 of gain. A hit that starts near the end is cut off at the buffer's length.
void add(Stereo& s, size_t at, const std::vector<float>& hit, double gain, double pan) {
    const double gl = gain * std::cos((pan + 1.0) * M_PI / 4.0);
    const double gr = gain * std::sin((pan + 1.0) * M_PI / 4.0);
    for (size_t i = 0; i < hit.size() && at + i < s.l.size(); ++i) {
        s.l[at + i] += float(gl * hit[i]);
        s.r[at + i] += float(gr * hit[i]);
    }
}

// The pitch falls from 140 Hz at t = 0 toward 45 Hz with a 40 ms time constant. Accumulating the
// phase, rather than using sin(2πft), keeps the sweep free of jumps. A 2 ms linear click adds the
// attack.
std::vector<float> kick() {
    std::vector<float> v(size_t(0.45 * kRate));
    double phase = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        const double f = 45.0 + 95.0 * std::exp(-t / 0.04);
        phase += 2.0 * M_PI * f / kRate;
        const double click = t < 0.002 ? (1.0 - t / 0.002) * 0.6 : 0.0;
        v[i] = float(std::sin(phase) * std::exp(-t / 0.12) + click);
    }
    return v;
}

// The generator is taken by reference, so each call continues the shared sequence. Its noise
// therefore depends on the order of calls in percussion().
std::vector<float> snare(std::mt19937& rng) {
    std::normal_distribution<double> noise(0.0, 0.35);
    Resonator body;
    body.set(1800.0, 0.7);
    std::vector<float> v(size_t(0.3 * kRate));
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        const double tone = 0.6 * std::sin(2.0 * M_PI * 185.0 * t) * std::exp(-t / 0.05);
        const double rattle = body.run(noise(rng)) * 2.2 * std::exp(-t / 0.07);
        v[i] = float(tone + rattle);
    }
    return v;
}

// The length sets both the buffer size and the decay constant (length / 4): 0.06 s gives a 15 ms
// decay, and 0.35 s gives 87.5 ms.
std::vector<float> hat(std::mt19937& rng, double length) {
    std::normal_distribution<double> noise(0.0, 0.3);
    Resonator shimmer;
    shimmer.set(8500.0, 1.2);
    std::vector<float> v(size_t(length * kRate));
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        v[i] = float(shimmer.run(noise(rng)) * 1.8 * std::exp(-t / (length / 4.0)));
    }
    return v;
}

// The pitch starts at 1.5 times the given value and settles onto it within about 30 ms, which
// gives the tom's downward bend.
std::vector<float> tom(double pitch) {
    std::vector<float> v(size_t(0.4 * kRate));
    double phase = 0.0;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = i / kRate;
        phase += 2.0 * M_PI * pitch * (1.0 + 0.5 * std::exp(-t / 0.03)) / kRate;
        v[i] = float(std::sin(phase) * std::exp(-t / 0.15));
    }
    return v;
}

// At 112 BPM one sixteenth lasts 60/112/4 ≈ 0.134 s, so the 64 steps take about 8.57 s. The extra
// 0.6 s lets the last hits ring out.
Stereo percussion() {
    std::mt19937 rng(27);
    const double beat = 60.0 / 112.0; // seconds per quarter note
    const double step = beat / 4.0;   // sixteenths
    const int steps = 16 * 4;         // four bars
    Stereo s(size_t((steps * step + 0.6) * kRate));
    // The declarators of one declaration are initialized in order, so the snare, closed hat and
    // open hat always draw from the seeded generator in that order.
    const std::vector<float> k = kick(), sn = snare(rng), closed = hat(rng, 0.06),
                             open = hat(rng, 0.35), tomHigh = tom(190.0), tomLow = tom(120.0);
    for (int i = 0; i < steps; ++i) {
        // The start is truncated to a whole sample; step 1 lands at about 5906.
        const size_t at = size_t(i * step * kRate);
        const int inBar = i % 16;
        const int bar = i / 16;
        // The kick plays on steps 0 and 10 of every bar, and also on step 7 of bars 1 and 3.
        if (inBar == 0 || inBar == 10 || (bar % 2 == 1 && inBar == 7)) add(s, at, k, 0.9, 0.0);
        if (inBar == 4 || inBar == 12) add(s, at, sn, 0.8, 0.1);
        // Hats play on even steps, except in the second half of the last bar, where the fill takes
        // over. Step 14 is open, and quarter-note positions are louder (0.5 rather than 0.35).
        if (inBar % 2 == 0 && !(bar == 3 && inBar >= 8))
            add(s, at, inBar == 14 ? open : closed, inBar % 4 == 0 ? 0.5 : 0.35, 0.45);
        // Steps 8 and 10 use the high tom on the left, 12 and 14 the low tom on the right, and a
        // softer centred snare lands on step 15.
        if (bar == 3 && inBar >= 8) {
            // A fill on the last bar, toms moving across the stereo field.
            if (inBar % 2 == 0)
                add(s, at, inBar < 12 ? tomHigh : tomLow, 0.8, inBar < 12 ? -0.5 : 0.5);
            if (inBar == 15) add(s, at, sn, 0.6, 0.0);
        }
    }
    return s;
}

// Each syllable drives a pulse train at a gliding pitch through two gliding formant resonators and
// one fixed at 2600 Hz, and is added into a 3.2 s buffer. The resonators are fresh for each
// syllable, so no ringing carries from one syllable into the next.
std::vector<float> speech() {
    // Syllables: (start s, length s, vowel formants F1 F2 F3 at start and end, pitch start/end).
    struct Syllable {
        double start, length;
        double f1a, f2a, f1b, f2b;
        double pitchA, pitchB;
    };
    const Syllable syllables[] = {
        {0.10, 0.22, 730, 1090, 530, 1840, 140, 165}, // "ha-e"
        {0.36, 0.18, 270, 2290, 300, 2200, 170, 160}, // "ee"
        {0.58, 0.30, 570, 840, 440, 1020, 160, 125},  // "o-u"
        {1.10, 0.20, 660, 1720, 730, 1090, 150, 175}, // "a-ah"
        {1.34, 0.16, 390, 1990, 270, 2290, 178, 168}, // "i"
        {1.54, 0.42, 640, 1190, 300, 870, 165, 110},  // "ou", falling
        {2.20, 0.24, 530, 1840, 660, 1720, 130, 150}, // "eh-a"
        {2.48, 0.36, 300, 870, 570, 840, 150, 105},   // "oo-o", falling end
    };
    // The fixed seed makes the breath noise identical on every run.
    std::mt19937 rng(71);
    std::normal_distribution<double> breath(0.0, 1.0);
    std::vector<float> v(size_t(3.2 * kRate), 0.0f);
    for (const Syllable& s : syllables) {
        Resonator f1, f2, f3;
        double phase = 0.0;
        // Start and length are truncated to samples. The loop bound also stops any syllable that
        // would run past the buffer.
        const size_t first = size_t(s.start * kRate);
        const size_t n = size_t(s.length * kRate);
        for (size_t i = 0; i < n && first + i < v.size(); ++i) {
            // x runs from 0 to just under 1 and linearly interpolates pitch and formants between
            // their start and end values.
            const double x = double(i) / n;
            const double pitch = s.pitchA + (s.pitchB - s.pitchA) * x;
            f1.set(s.f1a + (s.f1b - s.f1a) * x, 8.0);
            f2.set(s.f2a + (s.f2b - s.f2a) * x, 12.0);
            f3.set(2600.0, 14.0);
            // phase counts periods, so one pulse fires per period: at 140 Hz that is every
            // 44100/140 ≈ 315 samples.
            phase += pitch / kRate;
            double pulse = 0.0;
            if (phase >= 1.0) {
                phase -= 1.0;
                pulse = 1.0; // one glottal pulse per period
            }
            // A single-sample impulse scaled by 6, plus faint Gaussian noise for breath.
            const double source = pulse * 6.0 + 0.02 * breath(rng);
            const double voiced = f1.run(source) + 0.6 * f2.run(source) + 0.25 * f3.run(source);
            // Attack and release of each syllable, like the opening and closing of the mouth.
            const double env =
                std::sin(M_PI * std::min(1.0, x * 1.15)) * (x < 0.08 ? x / 0.08 : 1.0);
            // The envelope is a sine hump compressed by 1.15. It peaks near x ≈ 0.43 and reaches
            // zero at x ≈ 0.87, staying at zero after that because min() holds the argument at 1.
            // The first 8 % also ramps up linearly: at x = 0.04, sin(π·0.046) ≈ 0.144, times 0.5
            // gives 0.072.
            v[first + i] += float(voiced * env);
        }
    }
    return v;
}

// A single gain from the joint peak of both channels keeps the stereo balance. An all-zero signal
// is left as it is. At -3 dB the target is 10^(-0.15) ≈ 0.708, so a peak of 2.0 gives g ≈ 0.354.
void normalize(std::vector<float>& a, std::vector<float>* b, double peakDb) {
    float peak = 0.0f;
    for (float x : a)
        peak = std::max(peak, std::fabs(x));
    if (b)
        for (float x : *b)
            peak = std::max(peak, std::fabs(x));
    if (peak <= 0.0f) return;
    const float g = float(std::pow(10.0, peakDb / 20.0) / peak);
    for (float& x : a)
        x *= g;
    if (b)
        for (float& x : *b)
            x *= g;
}

// Returns 2 so that a wrong command line has its own exit status.
int usage() {
    std::fprintf(stderr, "usage: k27-demo-signals percussion|speech OUT.wav\n");
    return 2;
}

} // namespace

// Exactly two arguments are needed: the kind and the output path.
int main(int argc, char** argv) {
    if (argc != 3) return usage();
    const std::string kind = argv[1], path = argv[2];
    // 24-bit integer PCM in a WAV container, for both kinds.
    OutputFormat format{SF_FORMAT_WAV, SampleFormat::Pcm24};
    AudioWriter writer;
    std::string error;
    bool ok;
    if (kind == "percussion") {
        Stereo s = percussion();
        normalize(s.l, &s.r, -3.0);
        // The && short-circuits, so write() is skipped if open() fails, and error holds the text
        // of whichever step failed.
        ok = writer.open(path, format, int(kRate), error, 2) &&
             writer.write(s.l.data(), s.r.data(), int64_t(s.l.size()), error);
    } else if (kind == "speech") {
        std::vector<float> v = speech();
        normalize(v, nullptr, -3.0);
        ok = writer.open(path, format, int(kRate), error, 1) &&
             writer.write(v.data(), nullptr, int64_t(v.size()), error);
    } else {
        return usage();
    }
    // commit() runs only after a successful open and write. A failure anywhere exits with 4.
    if (!ok || !writer.commit(error)) {
        std::fprintf(stderr, "k27-demo-signals: %s: %s\n", path.c_str(), error.c_str());
        return 4;
    }
    return 0;
}
