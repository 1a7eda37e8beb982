// The factory bank: its fixed names, values and relations, and what every sound does when an
// impulse goes through the engine.
#include "plugin/factory_bank.h"

#include "engine/reverb_engine.h"
#include "tools/render/analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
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
// of the delays settle, then sends one unit impulse into both inputs and renders until the
// tail has fallen 55 dB (0.5 s windows, so that gaps between echoes do not count), enough
// for T30, or for 12 s, after which the endless tails are measured by their envelope.
Response renderImpulse(const float (&values)[22]) {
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
    inL[0] = inR[0] = 1.0f;
    while (r.left.size() < size_t(12 * kRate)) {
        engine->process();
        inL[0] = inR[0] = 0.0f;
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
// vocal delays with their echoes after a long pre-delay; lopsided FX arriving first on one side.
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
    {46, {1.3, 3.0}, {110, 145}, {110, 145}},  // Vocal Delay 1
    {47, {2.0, 4.5}, {140, 175}, {140, 175}},  // Vocal Delay 2
    {48, {1.0, 2.2}, {80, 100}, {80, 100}},    // Vocal Delay 3
    {49, {1.1, 2.2}, {38, 52}, {38, 52}},      // Vocal Reverb 1
    {50, {4.5, 8.0}, {70, 90}, {70, 90}},      // Zodiac 1
    {51, {6.5, 12.0}, {35, 50}, {70, 85}},     // Zodiac 2
};

// Share of the energy between 0.1 s and 0.6 s after the first arrival that sits in the loudest
// 0.1 % of those samples: near 1 for a few discrete echoes, small for a diffuse tail.
double echoShare(const std::vector<float>& x) {
    size_t first = 0;
    while (first < x.size() && x[first] == 0.0f)
        ++first;
    const size_t from = first + size_t(0.1 * kRate), to = first + size_t(0.6 * kRate);
    std::vector<double> e;
    double total = 0.0;
    for (size_t i = from; i < std::min(to, x.size()); ++i) {
        e.push_back(double(x[i]) * double(x[i]));
        total += e.back();
    }
    const size_t top = std::max<size_t>(1, e.size() / 1000);
    std::partial_sort(e.begin(), e.begin() + long(top), e.end(), std::greater<double>());
    double share = 0.0;
    for (size_t i = 0; i < top; ++i)
        share += e[i];
    return total > 0.0 ? share / total : 0.0;
}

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

TEST(FactorySounds, DecayAndPreDelayMatchEachDesign) {
    std::printf("program                   RT60 L   RT60 R   pre L    pre R\n");
    for (const Expected& e : kExpected) {
        const Response& r = response(e.program);
        const Measured left = measure(r.left), right = measure(r.right);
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

    // Vocal delays repeat as discrete echoes; the reverbs around them are diffuse.
    for (int n : {46, 47, 48, 49, 30, 40})
        std::printf("echo share %-22s %.3f\n", nameOf(n).c_str() + 2, echoShare(response(n).left));
    for (int echo : {46, 47, 48})
        for (int diffuse : {49, 30, 40})
            EXPECT_GT(echoShare(response(echo).left), 3.0 * echoShare(response(diffuse).left))
                << nameOf(echo) << " against " << nameOf(diffuse);
}

} // namespace
