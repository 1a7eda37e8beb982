// The factory bank: its fixed names, values and relations, and what every sound does when an
// impulse goes through the engine.
#include "core/factory_bank.h"

#include "engine/reverb_engine.h"
#include "tools/render/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace an = k27::analysis;

const char* const kSendNames[64] = {"  Auditorium 1",
                                    "  Auditorium 2",
                                    "1 Cathedral 1",
                                    "  Cathedral 2",
                                    "  Chamber Music",
                                    "  Chapel 1",
                                    "  Chapel 2 Big",
                                    "  Chapel 3 Dark",
                                    "  Chapel 4 Long",
                                    "  Church",
                                    "  Drums 1",
                                    "  Drums 2",
                                    "  Drums 3",
                                    "  FX Chorus 1",
                                    "  FX Chorus 2",
                                    "  FX Endless Mantra",
                                    "  FX Infinite Silk 1",
                                    "  FX Infinite Silk 2",
                                    "  FX Lush Universe",
                                    "7 FX Poltergeist",
                                    "  FX Prefader Vocoder",
                                    "  FX Sizzling Whispers",
                                    "  FX Spacedust",
                                    "  FX Spirals",
                                    "  FX Tsu Nami",
                                    "  Guitar 1 Stratocaster",
                                    "  Guitar 2 Telecaster",
                                    "  Hall 1 Big",
                                    "  Hall 2 Big",
                                    "  Hall 3 Big",
                                    "2 Hall 4 Medium",
                                    "  Hall 5 Medium",
                                    "  Hall 6 Small",
                                    "  Hall 7 Orchestra",
                                    "  Harp Reverb",
                                    "  Lex 224 Dark Chamber",
                                    "  Percussion 1",
                                    "  Percussion 2",
                                    "  Piano 1 Bright Room",
                                    "3 Piano 2 Warm Room",
                                    "4 Room 1 Jazz Club",
                                    "  Room 2 Living Room",
                                    "  Room Parking Garage",
                                    "  Syntpad 1",
                                    "  Syntpad 2",
                                    "  Syntpad 3",
                                    "6 Vocal Delay 1",
                                    "  Vocal Delay 2",
                                    "  Vocal Delay 3",
                                    "5 Vocal Reverb 1",
                                    "8 Zodiac 1",
                                    "  Zodiac 2",
                                    "  User Send 053",
                                    "  User Send 054",
                                    "  User Send 055",
                                    "  User Send 056",
                                    "  User Send 057",
                                    "  User Send 058",
                                    "  User Send 059",
                                    "  User Send 060",
                                    "  User Send 061",
                                    "  User Send 062",
                                    "  User Send 063",
                                    "  User Send 064"};

std::string nameOf(int program) {
    return std::string(FactoryBank[program].name, strnlen(FactoryBank[program].name, 24));
}

TEST(FactoryBank, NamesFavouritesAndPlaceholders) {
    for (int n = 0; n < 64; ++n) {
        SCOPED_TRACE(n);
        ASSERT_LT(strnlen(FactoryBank[n].name, 24), 24u); // terminated, at most 23 characters
        EXPECT_EQ(nameOf(n), kSendNames[n]);
        // The insert half: the same visible name, never a favourite.
        std::string insert = n < 52 ? "  " + std::string(kSendNames[n] + 2)
                                    : "  User Insert " + std::to_string(64 + n + 1);
        EXPECT_EQ(nameOf(64 + n), insert);
    }
}

TEST(FactoryBank, FixedValuesAndRelations) {
    // Programs 0, 64 and the first placeholder of each half, as the product defines them.
    const float program0[22] = {0.201712f, 0.568278f, 0.666667f, 0.8704f,   0.71307f,  0.431722f,
                                0.649024f, 0.359722f, 0.319207f, 0.136555f, 0.650375f, 0.469888f,
                                0.833333f, 0.306944f, 0.124778f, 0.190149f, 0.276833f, 0.414079f,
                                0.636555f, 0.375222f, 1.0f,      1.0f};
    const float placeholder[22] = {0, 0.5f, 0, 0, 0.5f, 0,    0, 0.5f, 0,    0, 0,
                                   1, 0,    0, 0, 0,    0.5f, 1, 0.5f, 0.5f, 1, 1};
    for (int p = 0; p < 22; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(FactoryBank[0].values[p], program0[p]);
        float expected64 = p == 1 ? 0.574907f : p == 21 ? 0.230941f : program0[p];
        EXPECT_EQ(FactoryBank[64].values[p], expected64);
        for (int n = 52; n < 64; ++n) {
            EXPECT_EQ(FactoryBank[n].values[p], placeholder[p]);
            EXPECT_EQ(FactoryBank[64 + n].values[p], p == 21 ? 0.5f : placeholder[p]);
        }
    }

    std::set<float> insertMixes;
    for (int n = 0; n < 64; ++n) {
        SCOPED_TRACE(n);
        for (int p = 0; p < 22; ++p) {
            EXPECT_GE(FactoryBank[n].values[p], 0.0f);
            EXPECT_LE(FactoryBank[n].values[p], 1.0f);
        }
        EXPECT_EQ(FactoryBank[n].values[21], 1.0f); // sends are fully wet
        const float volume = (n == 22) ? 0.833333f : 1.0f;
        EXPECT_EQ(FactoryBank[n].values[20], volume);
        EXPECT_EQ(FactoryBank[64 + n].values[20], volume);
        for (int p = 0; p < 21; ++p) {
            if (!(n == 0 && p == 1)) {
                EXPECT_EQ(FactoryBank[64 + n].values[p], FactoryBank[n].values[p]) << "param " << p;
            }
        }
        if (n < 52) {
            const float mix = FactoryBank[64 + n].values[21];
            EXPECT_GE(mix, 0.166667f);
            EXPECT_LE(mix, 0.948014f);
            insertMixes.insert(mix);
        }
    }
    EXPECT_EQ(insertMixes.size(), 52u) << "every designed insert has its own balance";
    EXPECT_EQ(*insertMixes.begin(), 0.166667f);
    EXPECT_EQ(*insertMixes.rbegin(), 0.948014f);
}

TEST(FactoryBank, InsertsKeepDrumsAndVocalsDrierThanPadsAndWashes) {
    const int dry[] = {10, 11, 12, 36, 37, 46, 47, 48, 49};     // drums, percussion, vocals
    const int wet[] = {15, 16, 17, 18, 24, 43, 44, 45, 50, 51}; // washes, pads, spaces
    for (int d : dry)
        for (int w : wet)
            EXPECT_LT(FactoryBank[64 + d].values[21], FactoryBank[64 + w].values[21])
                << nameOf(d) << " against " << nameOf(w);
}

// ---- the sounds ----

constexpr double kRate = 44100.0;

struct Response {
    std::vector<float> left, right;
};

// Applies a program the way the effect does (reset, then the 22 values), lets the 100 ms glide
// of the delays settle, then sends one unit impulse into both inputs, `later` frames into the
// fourth block, and renders from there until the tail has fallen 55 dB (0.5 s windows, so that
// gaps between echoes do not count), enough for T30, or for maxSeconds, after which the endless
// tails are measured by their envelope.
Response renderImpulse(const float (&values)[22], int later = 0, double maxSeconds = 12.0) {
    auto engine = std::make_unique<ReverbEngine>();
    engine->clear(float(kRate));
    engine->init();
    engine->setParameter(CommandReset, 0.0f);
    for (int p = 0; p < 22; ++p)
        engine->setParameter(p, values[p]);

    constexpr int kBlock = 4096;
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    engine->replacing = 1;
    engine->inputs = inputs;
    engine->outputs = outputs;
    engine->sampleFrames = kBlock;
    for (int i = 0; i < 3; ++i) // 0.28 s of silence: the glide is over
        engine->process();

    Response r;
    inL[later] = inR[later] = 1.0f;
    engine->process();
    inL[later] = inR[later] = 0.0f;
    r.left.assign(outL.begin() + later, outL.end());
    r.right.assign(outR.begin() + later, outR.end());
    while (r.left.size() < size_t(maxSeconds * kRate)) {
        engine->process();
        r.left.insert(r.left.end(), outL.begin(), outL.end());
        r.right.insert(r.right.end(), outR.begin(), outR.end());
        if (r.left.size() >= size_t(2 * kRate) &&
            an::tailLevelDb(r.left.data(), r.left.size(), kRate, 0.5) < -55.0 &&
            an::tailLevelDb(r.right.data(), r.right.size(), kRate, 0.5) < -55.0)
            break;
    }
    engine->freeBuffers();
    return r;
}

struct Range {
    double lo, hi;
    bool holds(double v) const { return v >= lo && v <= hi; }
};

struct Expected {
    int program;
    Range rt60;    // seconds, each channel
    Range preLeft; // first arrival, ms
    Range preRight;
};

// From each sound's design intent: rooms, drums and percussion short; chambers, auditoriums and
// halls medium to long; churches, chapels and cathedrals long; the endless washes beyond 20 s;
// vocal delays with their first repeat one repeat after the source; lopsided FX arriving first on
// one side.
const Expected kExpected[] = {
    {0, {0.8, 1.6}, {38, 52}, {28, 42}},       // Auditorium 1
    {1, {1.2, 2.2}, {22, 32}, {18, 28}},       // Auditorium 2
    {2, {4.0, 8.0}, {35, 55}, {35, 55}},       // Cathedral 1
    {3, {5.0, 10.0}, {45, 65}, {45, 65}},      // Cathedral 2
    {4, {1.0, 2.0}, {12, 25}, {12, 25}},       // Chamber Music
    {5, {1.5, 2.6}, {15, 25}, {15, 25}},       // Chapel 1
    {6, {2.2, 4.0}, {25, 35}, {25, 35}},       // Chapel 2 Big
    {7, {1.8, 3.2}, {20, 30}, {20, 30}},       // Chapel 3 Dark
    {8, {3.5, 6.0}, {22, 34}, {22, 34}},       // Chapel 4 Long
    {9, {2.6, 4.5}, {28, 42}, {28, 42}},       // Church
    {10, {0.3, 0.8}, {0, 6}, {0, 6}},          // Drums 1
    {11, {0.6, 1.2}, {3, 12}, {3, 12}},        // Drums 2
    {12, {0.9, 1.7}, {6, 18}, {6, 18}},        // Drums 3
    {13, {0.7, 1.4}, {5, 15}, {5, 15}},        // FX Chorus 1
    {14, {1.1, 2.2}, {10, 20}, {10, 20}},      // FX Chorus 2
    {15, {30, 1000}, {15, 25}, {15, 25}},      // FX Endless Mantra
    {16, {25, 1000}, {20, 30}, {20, 30}},      // FX Infinite Silk 1
    {17, {20, 1000}, {25, 35}, {25, 35}},      // FX Infinite Silk 2
    {18, {8, 18}, {50, 70}, {50, 70}},         // FX Lush Universe
    {19, {2.5, 6.0}, {120, 170}, {10, 25}},    // FX Poltergeist: left late, right early
    {20, {2.0, 4.5}, {0, 3}, {0, 3}},          // FX Prefader Vocoder
    {21, {3.0, 6.0}, {35, 45}, {35, 45}},      // FX Sizzling Whispers
    {22, {5.0, 10.0}, {30, 40}, {30, 40}},     // FX Spacedust
    {23, {3.5, 7.0}, {10, 20}, {38, 52}},      // FX Spirals: right behind left
    {24, {6.0, 13.0}, {140, 160}, {140, 160}}, // FX Tsu Nami
    {25, {1.2, 2.4}, {5, 15}, {5, 15}},        // Guitar 1 Stratocaster
    {26, {0.5, 1.2}, {60, 80}, {60, 80}},      // Guitar 2 Telecaster: slapback
    {27, {2.3, 4.0}, {28, 42}, {28, 42}},      // Hall 1 Big
    {28, {2.6, 4.5}, {30, 45}, {30, 45}},      // Hall 2 Big
    {29, {3.0, 5.5}, {40, 56}, {26, 38}},      // Hall 3 Big
    {30, {1.7, 2.8}, {20, 30}, {20, 30}},      // Hall 4 Medium
    {31, {1.4, 2.5}, {17, 27}, {17, 27}},      // Hall 5 Medium
    {32, {0.9, 1.7}, {10, 20}, {10, 20}},      // Hall 6 Small
    {33, {1.8, 3.2}, {22, 34}, {22, 34}},      // Hall 7 Orchestra
    {34, {2.0, 3.4}, {15, 25}, {15, 25}},      // Harp Reverb
    {35, {1.3, 2.4}, {8, 16}, {8, 16}},        // Lex 224 Dark Chamber
    {36, {0.5, 1.0}, {2, 8}, {2, 8}},          // Percussion 1
    {37, {0.8, 1.5}, {6, 14}, {6, 14}},        // Percussion 2
    {38, {0.6, 1.2}, {4, 12}, {4, 12}},        // Piano 1 Bright Room
    {39, {0.8, 1.5}, {6, 14}, {6, 14}},        // Piano 2 Warm Room
    {40, {0.5, 1.1}, {3, 10}, {3, 10}},        // Room 1 Jazz Club
    {41, {0.25, 0.7}, {0, 5}, {0, 5}},         // Room 2 Living Room
    {42, {1.8, 3.5}, {10, 20}, {10, 20}},      // Room Parking Garage
    {43, {3.0, 5.5}, {25, 35}, {25, 35}},      // Syntpad 1
    {44, {4.5, 8.0}, {30, 40}, {30, 40}},      // Syntpad 2
    {45, {3.8, 6.5}, {25, 35}, {25, 35}},      // Syntpad 3
    {46, {1.8, 3.6}, {235, 262}, {484, 510}},  // Vocal Delay 1: left, then right a repeat later
    {47, {2.0, 4.5}, {360, 385}, {360, 385}},  // Vocal Delay 2
    {48, {1.0, 2.2}, {170, 190}, {170, 190}},  // Vocal Delay 3
    {49, {1.1, 2.2}, {38, 52}, {38, 52}},      // Vocal Reverb 1
    {50, {4.5, 8.0}, {70, 90}, {70, 90}},      // Zodiac 1
    {51, {6.5, 12.0}, {35, 50}, {70, 85}},     // Zodiac 2
};

// Energy of the sample-to-sample difference relative to the signal's: grows with the share of
// high frequencies.
double brightness(const std::vector<float>& x) {
    double signal = 0.0, difference = 0.0;
    for (size_t i = 1; i < x.size(); ++i) {
        signal += double(x[i]) * double(x[i]);
        const double d = double(x[i]) - double(x[i - 1]);
        difference += d * d;
    }
    return difference / signal;
}

// Each program's response, rendered once per test process when a test first asks for it.
const Response& response(int program) {
    static std::unique_ptr<Response> cache[64];
    if (!cache[program])
        cache[program] = std::make_unique<Response>(renderImpulse(FactoryBank[program].values));
    return *cache[program];
}

// RT60 (T30, T20 or, for the endless tails, the envelope slope) and first arrival, in ms.
struct Measured {
    an::DecayFit decay;
    double arrivalMs = -1.0;
};

Measured measure(const std::vector<float>& x) {
    Measured m;
    m.decay = an::measureLongDecay(x.data(), x.size(), kRate);
    const long first = an::firstArrival(x.data(), x.size());
    if (first >= 0) m.arrivalMs = 1000.0 * double(first) / kRate;
    return m;
}

using Stereo = std::array<Measured, 2>;

Stereo measure(const Response& r) {
    return {measure(r.left), measure(r.right)};
}

// Each program's measurements, taken once per test process.
const Stereo& measured(int program) {
    static std::unique_ptr<Stereo> cache[64];
    if (!cache[program]) cache[program] = std::make_unique<Stereo>(measure(response(program)));
    return *cache[program];
}

// ---- What a listener tells two sounds apart by ----

struct Character {
    double rt60[2] = {};       // seconds, left and right
    double arrivalMs[2] = {};  // first arrival, left and right
    double centroidHz = 0.0;   // spectral centroid of the first 1.5 s, both channels
    double density = 0.0;      // normalized echo density over 250 ms from the first arrival
    double earlyWidth = 0.0;   // 1 - correlation of left and right over the next 80 ms
    double lateWidth = 0.0;    // the same from there to the end
    double movementDb = -60.0; // how far the late sound moves in 1 ms, -60 dB where it stands
};

// `later` is the same program's response to an impulse sent 1 ms after the one of `r`, at least
// 0.6 s after the first arrival long: over the first 0.5 s of the late sound the two differ by
// how far the modulated delays moved in that millisecond.
Character characterOf(const Response& r, const Stereo& m, const Response& later) {
    Character c;
    const std::vector<float>* channel[2] = {&r.left, &r.right};
    for (int ch = 0; ch < 2; ++ch) {
        c.rt60[ch] = m[ch].decay.rt60;
        c.arrivalMs[ch] = m[ch].arrivalMs;
        const size_t head = std::min<size_t>(channel[ch]->size(), 65536);
        c.centroidHz += 0.5 * an::spectralCentroid(channel[ch]->data(), head, kRate);
    }
    const size_t n = r.left.size();
    const size_t first = size_t(std::min(c.arrivalMs[0], c.arrivalMs[1]) * kRate / 1000.0);
    const size_t late = first + size_t(0.08 * kRate), end = first + size_t(0.58 * kRate);
    c.density =
        0.5 * (an::echoDensity(r.left.data(), n, kRate, first, first + size_t(0.25 * kRate)) +
               an::echoDensity(r.right.data(), n, kRate, first, first + size_t(0.25 * kRate)));
    c.earlyWidth =
        1.0 - an::correlation(r.left.data() + first, r.right.data() + first, late - first);
    c.lateWidth = 1.0 - an::correlation(r.left.data() + late, r.right.data() + late, n - late);
    const double moved =
        0.5 *
        (an::relativeDifference(r.left.data() + late, later.left.data() + late, end - late) +
         an::relativeDifference(r.right.data() + late, later.right.data() + late, end - late));
    c.movementDb = std::max(-60.0, 10.0 * std::log10(moved + 1e-30));
    return c;
}

Character characterOf(const float (&values)[22], const Response& r, const Stereo& m) {
    const double first = std::min(m[0].arrivalMs, m[1].arrivalMs) / 1000.0;
    return characterOf(r, m, renderImpulse(values, int(0.001 * kRate), first + 0.6));
}

// How far apart two sounds are, each measure counted in steps of a clear difference (about two
// just-noticeable ones where listening tests give them): 10 % of decay; 10 % of first arrival
// counted from 10 ms before the impulse (a few ms between two short gaps fuse); a tenth of an
// octave of spectral centroid; 0.1 of echo density; 0.075 of either width (the just-noticeable
// step of interaural correlation); 3 dB of movement. Left and right count as one measure (their
// root mean square); the distance is the Euclidean length over the seven.
constexpr int kMeasures = 7;
const char* const kMeasureNames[kMeasures] = {"decay",       "arrival",    "brightness", "density",
                                              "early width", "late width", "movement"};
using Apart = std::array<double, kMeasures>;

Apart apart(const Character& a, const Character& b) {
    const auto pair = [](const double(&x)[2], const double(&y)[2], double offset, double step) {
        double sum = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            sum += std::pow(std::log((x[ch] + offset) / (y[ch] + offset)) / step, 2.0);
        return std::sqrt(sum / 2.0);
    };
    return {pair(a.rt60, b.rt60, 0.0, 0.1),
            pair(a.arrivalMs, b.arrivalMs, 10.0, 0.1),
            std::fabs(std::log2(a.centroidHz / b.centroidHz)) / 0.1,
            std::fabs(a.density - b.density) / 0.1,
            std::fabs(a.earlyWidth - b.earlyWidth) / 0.075,
            std::fabs(a.lateWidth - b.lateWidth) / 0.075,
            std::fabs(a.movementDb - b.movementDb) / 3.0};
}

double distance(const Apart& d) {
    double sum = 0.0;
    for (double v : d)
        sum += v * v;
    return std::sqrt(sum);
}

std::string describe(const Apart& d) {
    std::string text;
    for (int i = 0; i < kMeasures; ++i) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s%s %.1f", i ? ", " : "", kMeasureNames[i], d[i]);
        text += buf;
    }
    return text;
}

// Two factory sounds closer than this are one sound under two names.
constexpr double kDistinct = 3.0;

const Character& character(int program) {
    static std::unique_ptr<Character> cache[52];
    if (!cache[program])
        cache[program] = std::make_unique<Character>(
            characterOf(FactoryBank[program].values, response(program), measured(program)));
    return *cache[program];
}

// The echoes of a response within 40 dB of its loudest over its first 3 s.
std::vector<an::Echo> repeats(const std::vector<float>& x) {
    return an::discreteEchoes(x.data(), std::min(x.size(), size_t(3 * kRate)), kRate, 40.0);
}

TEST(FactorySounds, DecayAndPreDelayMatchEachDesign) {
    std::printf("program                   RT60 L   RT60 R   pre L    pre R\n");
    for (const Expected& e : kExpected) {
        const Measured& left = measured(e.program)[0];
        const Measured& right = measured(e.program)[1];
        std::printf("%3d %-22s %6.2f s %6.2f s %6.1f ms %6.1f ms  %s\n", e.program,
                    nameOf(e.program).c_str() + 2, left.decay.rt60, right.decay.rt60,
                    left.arrivalMs, right.arrivalMs, left.decay.method);
        SCOPED_TRACE(nameOf(e.program));
        EXPECT_TRUE(left.decay.valid && e.rt60.holds(left.decay.rt60))
            << "left RT60 " << left.decay.rt60;
        EXPECT_TRUE(right.decay.valid && e.rt60.holds(right.decay.rt60))
            << "right RT60 " << right.decay.rt60;
        EXPECT_TRUE(e.preLeft.holds(left.arrivalMs))
            << "left first arrival " << left.arrivalMs << " ms";
        EXPECT_TRUE(e.preRight.holds(right.arrivalMs))
            << "right first arrival " << right.arrivalMs << " ms";
    }
}

TEST(FactorySounds, PlaceholdersAreNeutralAndShort) {
    for (int n = 52; n < 64; ++n) {
        const Response& r = response(n);
        const Measured left = measure(r.left);
        EXPECT_TRUE(left.decay.valid && left.decay.rt60 < 0.1) << n << ": " << left.decay.rt60;
        EXPECT_GE(left.arrivalMs, 0.0) << n;
        EXPECT_LT(left.arrivalMs, 5.0) << n;
        EXPECT_EQ(r.left, response(52).left) << n;
    }
}

TEST(FactorySounds, CharacterFollowsTheName) {
    // Bright against warm or dark versions of the same kind of space.
    struct Pair {
        int brighter, darker;
    };
    const Pair pairs[] = {{38, 39}, {5, 7}, {4, 35}, {2, 3}, {29, 28}};
    for (const Pair& p : pairs)
        EXPECT_GT(brightness(response(p.brighter).left), brightness(response(p.darker).left))
            << nameOf(p.brighter) << " should be brighter than " << nameOf(p.darker);
}

TEST(FactorySounds, EverySoundIsDistinctFromEveryOther) {
    // The measure sees a near copy as the same sound: Hall 4 Medium with 4 % more decay and 1 ms
    // more pre-delay.
    float copy[22];
    std::copy(std::begin(FactoryBank[30].values), std::end(FactoryBank[30].values), copy);
    copy[0] += 0.005f;
    copy[8] += 0.00426f;
    const Response copied = renderImpulse(copy);
    const Apart nearCopy = apart(character(30), characterOf(copy, copied, measure(copied)));
    std::printf("near copy of Hall 4 Medium: %.2f (%s)\n", distance(nearCopy),
                describe(nearCopy).c_str());
    EXPECT_LT(distance(nearCopy), 1.0) << describe(nearCopy);

    std::printf("program                 RT60 L/R (s)  first L/R (ms) centroid density width "
                "early/late movement\n");
    for (int n = 0; n < 52; ++n) {
        const Character& c = character(n);
        std::printf("%2d %-22s %5.2f %5.2f %6.1f %6.1f %6.0f Hz %5.2f %5.2f %5.2f %6.1f dB\n", n,
                    nameOf(n).c_str() + 2, c.rt60[0], c.rt60[1], c.arrivalMs[0], c.arrivalMs[1],
                    c.centroidHz, c.density, c.earlyWidth, c.lateWidth, c.movementDb);
    }
    struct Pair {
        double distance;
        int a, b;
    };
    std::vector<Pair> pairs;
    for (int a = 0; a < 52; ++a)
        for (int b = a + 1; b < 52; ++b) {
            const Apart d = apart(character(a), character(b));
            pairs.push_back({distance(d), a, b});
            EXPECT_GE(distance(d), kDistinct)
                << nameOf(a).substr(2) << " and " << nameOf(b).substr(2)
                << " sound alike: " << describe(d);
        }
    std::sort(pairs.begin(), pairs.end(),
              [](const Pair& x, const Pair& y) { return x.distance < y.distance; });
    for (size_t i = 0; i < 5; ++i)
        std::printf("closest: %5.2f %s / %s (%s)\n", pairs[i].distance,
                    nameOf(pairs[i].a).c_str() + 2, nameOf(pairs[i].b).c_str() + 2,
                    describe(apart(character(pairs[i].a), character(pairs[i].b))).c_str());
}

TEST(FactorySounds, VocalDelaysRepeatAsDiscreteEchoesEachWithItsOwnTiming) {
    // A clear repeat stands 12 dB above everything between it and the next one: its 3 ms carry
    // sixteen times the energy of the few hundred ms after it. Each delay gives at least three
    // per side, on one steady grid over both sides, with its own spacing.
    constexpr double kClearDb = 12.0;
    const int delays[3] = {46, 47, 48};
    double spacing[3] = {};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(nameOf(delays[i]));
        const Response& r = response(delays[i]);
        std::vector<double> times[2];
        for (const std::vector<float>* x : {&r.left, &r.right}) {
            std::vector<double>& t = times[x == &r.left ? 0 : 1];
            std::printf("%-22s %s:", nameOf(delays[i]).c_str() + 2, x == &r.left ? "L" : "R");
            for (const an::Echo& e : repeats(*x)) {
                std::printf(" %.0f ms %.0f dB (%.0f dB clear)", 1000.0 * e.time, e.levelDb,
                            e.clarityDb);
                EXPECT_GE(e.clarityDb, kClearDb) << "smeared echo at " << e.time << " s";
                t.push_back(e.time);
            }
            std::printf("\n");
            EXPECT_GE(t.size(), 3u);
        }
        std::vector<double> grid = times[0];
        for (double t : times[1])
            if (std::none_of(grid.begin(), grid.end(),
                             [t](double g) { return std::fabs(g - t) < 0.002; }))
                grid.push_back(t);
        std::sort(grid.begin(), grid.end());
        ASSERT_GE(grid.size(), 3u);
        spacing[i] = grid[1] - grid[0];
        for (size_t k = 1; k < grid.size(); ++k)
            EXPECT_NEAR(grid[k] - grid[k - 1], spacing[i], 0.003) << "repeat " << k;
        // Vocal Delay 1 throws its repeats from side to side; the others keep them centred.
        const bool shared = std::any_of(times[0].begin(), times[0].end(), [&](double t) {
            return std::any_of(times[1].begin(), times[1].end(),
                               [t](double u) { return std::fabs(t - u) < 0.002; });
        });
        EXPECT_EQ(shared, delays[i] != 46);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            EXPECT_GT(std::fabs(std::log(spacing[i] / spacing[j])), std::log(1.2))
                << nameOf(delays[i]) << " and " << nameOf(delays[j]) << " repeat alike";

    // The reverbs around them and the slapback have no run of clear repeats: at most one clean
    // reflection.
    for (int n : {49, 30, 40, 26})
        for (const std::vector<float>* x : {&response(n).left, &response(n).right}) {
            const std::vector<an::Echo> echoes = repeats(*x);
            double clearest = -99.0;
            for (const an::Echo& e : echoes)
                clearest = std::max(clearest, e.clarityDb);
            const long clear = std::count_if(echoes.begin(), echoes.end(), [&](const an::Echo& e) {
                return e.clarityDb >= kClearDb;
            });
            std::printf("%-22s %s: %zu echoes, %ld clear, the clearest %.0f dB\n",
                        nameOf(n).c_str() + 2, x == &response(n).left ? "L" : "R", echoes.size(),
                        clear, clearest);
            EXPECT_LE(clear, 1) << nameOf(n);
        }
}

} // namespace
