// Parameter table: curves, display texts, the inverse curves and the dispatch
// of setParameter, including the two command indices.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace {

// Each test gets its own engine at 44.1 kHz, built by makeEngine with no program applied, so every
// record starts in its initial state.
struct Table : ::testing::Test {
    EnginePtr engine = makeEngine(44100.0f);
    ReverbEngine& e = *engine;
};

TEST_F(Table, InitialRecords) {
    const char* names[kParamCount] = {
        "Pre Delay",  "Pre Symetry", "Early Size", "Early Diff", "Early Sym", "Late Size",
        "Late Diff",  "Late Sym",    "Decay RT60", "FB L Freq",  "Low Damp",  "FB H Freq",
        "High Damp",  "Mod Frq",     "Mod Depth",  "LS Freq",    "Low Shelf", "HS Freq",
        "High Shelf", "ER-LR Mix",   "Volume",     "Effect Mix"};
    // Before any setParameter call, each record already has its name, the text "0.000000", empty
    // label and spare text, normalized 0, and an update function.
    for (int32_t i = 0; i < kParamCount; ++i) {
        EXPECT_STREQ(e.params[i].name, names[i]);
        EXPECT_STREQ(e.params[i].text, "0.000000");
        EXPECT_STREQ(e.params[i].label, "");
        EXPECT_STREQ(e.params[i].spareText, "");
        EXPECT_EQ(e.params[i].normalized, 0.0f);
        EXPECT_NE(e.params[i].update, nullptr);
    }
    EXPECT_EQ(e.params[8].min, 0.01f);
    EXPECT_EQ(e.params[2].curve, EarlySize);
    EXPECT_EQ(e.params[5].curve, LateSize);
}

TEST_F(Table, CurvesGiveEngineValuesAndTexts) {
    struct Case {
        int32_t index;
        float v;
        float display;
        float tolerance;
        const char* text;
    };
    // Each case gives the index, the normalized value, the expected display value with its
    // tolerance, and the text. Texts are eight characters wide with two decimals. Index 8 runs
    // from 0.01 to 100, ten times per quarter: 0.25 gives 0.1 and 0.5 gives 1. Index 10 falls to
    // -6 at 1.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.0f, "    0.00"},      {0, 1.0f, 200.0f, 0.0f, "  200.00"},
        {0, 0.5f, 100.0f, 0.0f, "  100.00"},    {8, 0.0f, 0.01f, 1e-9f, "    0.01"},
        {8, 0.25f, 0.1f, 1e-7f, "    0.10"},    {8, 0.5f, 1.0f, 1e-6f, "    1.00"},
        {8, 0.75f, 10.0f, 1e-5f, "   10.00"},   {8, 1.0f, 100.0f, 1e-4f, "  100.00"},
        {9, 0.0f, 20.0f, 1e-4f, "   20.00"},    {9, 0.25f, 432.0f, 0.05f, "  432.02"},
        {9, 0.5f, 2405.7f, 0.05f, " 2405.68"},  {9, 0.75f, 7967.3f, 0.05f, " 7967.31"},
        {9, 1.0f, 20000.0f, 0.01f, "20000.00"}, {2, 0.0f, 0.3252f, 1e-4f, "    0.33"},
        {2, 0.5f, 5.2031f, 1e-3f, "    5.20"},  {2, 1.0f, 83.25f, 0.01f, "   83.25"},
        {5, 0.0f, 2.6016f, 1e-3f, "    2.60"},  {5, 1.0f, 666.0f, 0.01f, "  666.00"},
        {10, 0.5f, -3.0f, 0.0f, "   -3.00"},    {10, 1.0f, -6.0f, 0.0f, "   -6.00"},
    };
    for (const Case& c : cases) {
        e.setParameter(c.index, c.v);
        EXPECT_EQ(e.params[c.index].normalized, c.v);
        EXPECT_NEAR(e.params[c.index].display, c.display, c.tolerance) << c.index << " " << c.v;
        EXPECT_STREQ(e.params[c.index].text, c.text) << c.index << " " << c.v;
        // The buffer is prefilled with x's, so a passing STREQ shows that getParamText wrote the
        // whole text and its terminator.
        char copy[kParamTextSize] = "xxxxxxxxxxxxx";
        e.getParamText(c.index, copy);
        EXPECT_STREQ(copy, c.text);
    }
    // The size curves carry note numbers into the engine.
    e.setParameter(2, 0.5f);
    // EarlySize at 0.5 gives note 48, and LateSize at 1.0 gives note -36. These notes are stored
    // on the engine as well as in the record.
    EXPECT_EQ(e.earlySizeNote, 48.0f);
    e.setParameter(5, 1.0f);
    EXPECT_EQ(e.lateSizeNote, -36.0f);
}

// Records that the table does not use: the switch and milli curves, and a
// broken curve value, on a record whose update function counts its calls.
int gCalls = 0;
// Plain globals are used because the record's update is a free function taking (ReverbEngine&,
// float) and cannot capture test state.
float gLastArg = 0.0f;
void countingUpdate(ReverbEngine&, float x) {
    ++gCalls;
    gLastArg = x;
}

TEST_F(Table, SwitchMilliAndUnknownCurvesAndRepeatedValues) {
    // Record 3 serves as a host for curves the table never uses, with its update replaced by the
    // counter.
    ParamRecord& r = e.params[3];
    r.update = countingUpdate;
    gCalls = 0;

    r.curve = Switch;
    // Switch treats 0.5 as off and 0.51 as on, so the cut is strictly above 0.5; the update
    // receives 0 or 1.
    e.setParameter(3, 0.5f);
    EXPECT_STREQ(r.text, "off");
    EXPECT_EQ(gLastArg, 0.0f);
    e.setParameter(3, 0.51f);
    EXPECT_STREQ(r.text, "on");
    EXPECT_EQ(gLastArg, 1.0f);
    EXPECT_EQ(r.display, 1.0f);

    r.curve = LogarithmicMilli;
    r.min = 1.0f;
    r.max = 1000.0f;
    // With min 1 and max 1000, a value of one third lands one decade up, at 10. The text shows
    // 10.00, and the update receives 10 / 1000 = 0.01.
    e.setParameter(3, 1.0f / 3.0f);
    EXPECT_NEAR(gLastArg, 0.01f, 1e-6f); // 10 ms reaches the update as seconds
    EXPECT_STREQ(r.text, "   10.00");

    e.setParameter(3, 1.0f / 3.0f); // unchanged value: runs again
    // Four calls: 0.5, 0.51, one third, and one third again. An unchanged value is not skipped.
    EXPECT_EQ(gCalls, 4);

    // Curve 7 matches no known curve. The normalized value is still stored, but the update is not
    // called, the display drops to 0, and the old text stays.
    r.curve = 7;
    e.setParameter(3, 0.9f);
    EXPECT_EQ(gCalls, 4);
    EXPECT_EQ(r.display, 0.0f);
    EXPECT_STREQ(r.text, "   10.00");
    EXPECT_EQ(r.normalized, 0.9f);
}

TEST_F(Table, IndicesOutsideTheTable) {
    // The program is applied first, so the records hold non-initial values. Program 0's effect mix
    // of 1.0 is what makes wetGainL 1.
    applyProgram(e, kProgram0);
    ParamRecord before[kParamCount];
    std::memcpy(before, e.params, sizeof before);
    const float volume = e.volume;
    for (int32_t index : {22, -3, 1000, -1000})
        e.setParameter(index, 0.7f);
    EXPECT_EQ(std::memcmp(before, e.params, sizeof before), 0);
    EXPECT_EQ(e.volume, volume);
    EXPECT_EQ(e.wetGainL, 1.0f);

    // CommandDryOnly sets the dry gain to 1 and the wet gain to 0 without touching any record.
    e.setParameter(CommandDryOnly, 0.7f);
    EXPECT_EQ(e.dryGainL, 1.0f);
    EXPECT_EQ(e.wetGainR, 0.0f);
    EXPECT_EQ(std::memcmp(before, e.params, sizeof before), 0);

    char name[kParamTextSize] = "untouched";
    // Out-of-range indices leave the name buffer unwritten.
    e.getParamName(22, name);
    e.getParamName(-1, name);
    EXPECT_STREQ(name, "untouched");
    e.getParamName(1, name);
    EXPECT_STREQ(name, "Pre Symetry");
    // An out-of-range display query returns 0.
    EXPECT_EQ(e.getParamDisplay(22), 0.0f);
}

TEST_F(Table, NormalizedFromDisplay) {
    struct Case {
        int32_t index;
        float u;
        float v;
        float tolerance;
    };
    // Values beyond the range clamp. For index 0, -5 gives 0 and 250 gives 1. Index 10 runs
    // downward, so +1 dB gives 0 and -7 gives 1. For index 2, 0.2 is below its 0.3252 floor and
    // gives 0.
    const Case cases[] = {
        {0, 100.0f, 0.5f, 0.0f},   {0, -5.0f, 0.0f, 0.0f},    {0, 250.0f, 1.0f, 0.0f},
        {10, -3.0f, 0.5f, 0.0f},   {10, 1.0f, 0.0f, 0.0f},    {10, -7.0f, 1.0f, 0.0f},
        {12, -6.0f, 1.0f, 0.0f},   {8, 1.0f, 0.5f, 1e-6f},    {8, 10.0f, 0.75f, 1e-6f},
        {9, 432.0f, 0.25f, 1e-4f}, {9, 2405.7f, 0.5f, 1e-4f}, {2, 5.2031f, 0.5f, 1e-3f},
        {2, 0.2f, 0.0f, 0.0f},     {2, 90.0f, 1.0f, 0.0f},    {2, 83.25f, 1.0f, 1e-4f},
        {5, 2.6f, 0.0f, 0.0f},     {5, 666.0f, 1.0f, 0.0f},   {5, 41.625f, 0.5f, 1e-3f},
        {22, 50.0f, 0.0f, 0.0f},   {-1, 50.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(e.normalizedFromDisplay(c.index, c.u), c.v, c.tolerance)
            << c.index << " " << c.u;
    // The free function with a null engine returns 0.
    EXPECT_EQ(normalizedFromDisplay(nullptr, 0, 100.0f), 0.0f);

    // Every display text read back gives the value it came from.
    for (int32_t i = 0; i < kParamCount; ++i) {
        // For every parameter, reading the display value back through the inverse curve recovers
        // the value within 1e-4.
        for (float v : {0.1f, 0.37f, 0.8f}) {
            e.setParameter(i, v);
            EXPECT_NEAR(e.normalizedFromDisplay(i, e.params[i].display), v, 1e-4f) << i;
        }
    }
}

} // namespace
