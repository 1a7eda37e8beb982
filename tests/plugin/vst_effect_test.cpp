// vst_effect linked in directly: parameters, the program store, the host dialogue, sample-rate
// handling, set-up failures and construction from the default bank.
#include "effect_fixture.h"

#include "editor/cegui.h"
#include "engine/building_blocks.h"
#include "kit/offscreen.h"
#include "core/factory_bank.h"
#include "presets/fx_files.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

using enum k27::presets::BankLoadMode;
using enum k27::presets::BankSaveMode;
using enum k27::presets::FileChoice;

namespace {

using k27test::EffectTest;

// Filters the host's recorded requests down to the IO-changed and update-display notices, keeping
// their order and any repeats, so a test can compare the exact sequence the effect sent.
std::vector<int32_t> hostNotifications(const k27::PluginHost& host) {
    std::vector<int32_t> seen;
    for (int32_t op : host.requestOpcodes())
        if (op == audioMasterIOChanged || op == audioMasterUpdateDisplay) seen.push_back(op);
    return seen;
}

// Each value written to parameter 3 must land, clipped to 0..1, in three places: what the host
// reads back, the current program record and the engine's normalized parameter. NaN is stored as 0
// and infinities as the nearer bound, each with one clip trace carrying the value as it arrived.
TEST_F(EffectTest, ParameterValuesAreClippedStoredAndTraced) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float in, stored;
        // The two clip traces are told apart by their text, and the trace's float field holds the
        // incoming value.
        const char* trace; // null: no clip trace
    };
    const Case cases[] = {
        {1.5f, 1.0f, "setParameter() value clip to 1.f"},
        {-0.25f, 0.0f, "setParameter() value clip to 0.f"},
        {nan, 0.0f, "setParameter() value clip to 0.f"},
        {inf, 1.0f, "setParameter() value clip to 1.f"},
        {-inf, 0.0f, "setParameter() value clip to 0.f"},
        {0.5f, 0.5f, nullptr},
        {1.0f, 1.0f, nullptr},
    };
    for (const Case& c : cases) {
        traces.clear();
        host.setParameter(3, c.in);
        EXPECT_EQ(host.getParameter(3), c.stored) << c.in;
        EXPECT_EQ((*fx->programs)[fx->getProgram()].values[3], c.stored) << c.in;
        EXPECT_EQ(k27test::heardEngine(fx).params[3].normalized, c.stored) << c.in;
        // With no trace expected, the clip-to-1 text is still searched so that the list must come
        // back empty; the clip-to-0 text is checked separately below.
        const auto clips = traces.find(c.trace ? c.trace : "setParameter() value clip to 1.f");
        if (c.trace) {
            ASSERT_EQ(clips.size(), 1u) << c.in;
            // NaN never compares equal to itself, so the NaN case is matched with isnan instead of
            // ==.
            EXPECT_TRUE(std::isnan(c.in) ? std::isnan(clips[0].f) : clips[0].f == c.in);
        } else {
            EXPECT_TRUE(clips.empty());
            EXPECT_TRUE(traces.find("setParameter() value clip to 0.f").empty());
        }
    }
}

// Index 22 lies past the 22-entry parameter table and -1 before it; neither may change program 0,
// compared byte for byte with a copy taken beforehand.
TEST_F(EffectTest, IndicesOutsideTheTableChangeNoParameter) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    const ProgramRecord before = (*fx->programs)[0];
    host.setParameter(22, 0.5f); // an editor command, not a parameter
    host.setParameter(-1, 0.5f);
    EXPECT_EQ(std::memcmp(&before, &(*fx->programs)[0], sizeof before), 0);

    EXPECT_EQ(host.getParameter(-1), 0.0f);
    EXPECT_EQ(host.getParameter(22), 0.0f);
    for (int32_t op : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
        char text[32];
        // Prefilling with '#' shows whether the opcode wrote anything at all, since even an empty
        // string would put a terminator in text[0].
        std::memset(text, '#', sizeof text);
        host.dispatch(op, 22, 0, text);
        host.dispatch(op, -1, 0, text);
        EXPECT_EQ(text[0], '#') << "opcode " << op;
    }
}

// The offscreen platform is chosen before load(), and the test requires the effect's editor to be
// the GUI object. With the editor open, index 22 reaches it as a command, which it refuses with
// one trace whose integer field is 22.
TEST_F(EffectTest, IndicesBeyondTheTableReachTheEditorAsCommands) {
    k27::kit::setDefaultPlatform(k27::kit::PlatformKind::Offscreen);
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(fx->gui(), nullptr);
    ASSERT_EQ(fx->getEditor(), static_cast<AEffEditor*>(fx->gui()));
    ASSERT_EQ(host.editOpen(0), 1);
    traces.clear();
    host.setParameter(22, 0.5f);
    const auto refused = traces.find("cegui::setUIParameter(default) NOT AN OPTION");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].i, 22);
    host.editClose();
}

// Calling setProgram on the effect directly clamps into the 128-program bank: -3 becomes 0 and 200
// becomes 127. Selecting program 5 applies every one of its factory values both to what the host
// reads and to the engine.
TEST_F(EffectTest, ProgramSelectionClampsAndAppliesTheProgram) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    fx->setProgram(-3);
    EXPECT_EQ(host.getProgram(), 0);
    fx->setProgram(200);
    EXPECT_EQ(host.getProgram(), 127);
    host.setProgram(5);
    host.setProgram(128); // the dispatcher does not pass numbers beyond the bank on
    EXPECT_EQ(host.getProgram(), 5);
    for (int32_t i = 0; i < kNumParams; ++i) {
        EXPECT_EQ(host.getParameter(i), FactoryBank[5].values[i]) << i;
        EXPECT_EQ(k27test::heardEngine(fx).params[i].normalized, FactoryBank[5].values[i]) << i;
    }
    // Indexed names outside 0..127 give no name at all rather than an empty one.
    EXPECT_EQ(host.getProgramNameIndexed(2, 0), std::optional<std::string>("1 Cathedral 1"));
    EXPECT_EQ(host.getProgramNameIndexed(128), std::nullopt);
    EXPECT_EQ(host.getProgramNameIndexed(-1), std::nullopt);
}

// A name is stored as the text after a two-space prefix unless it already starts with one of the
// digit-and-space forms seen here: "3 " is kept, while "9 " and "0 " get the two spaces like any
// plain name. Empty, one-character and null names become "unnamed 6" for program 5. Both long
// cases come out 23 characters in all: two prefix characters and 21 of the text.
TEST_F(EffectTest, ProgramNamesAreStoredWithTheirPrefix) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    struct Case {
        const char* in;
        const char* stored;
    };
    const Case cases[] = {
        {"Big Hall", "  Big Hall"},
        {"3 Big Hall", "3 Big Hall"},
        {"9 Big Hall", "  9 Big Hall"},
        {"0 Big Hall", "  0 Big Hall"},
        {"  Big Hall", "  Big Hall"},
        {"", "  unnamed 6"},
        {"x", "  unnamed 6"},
        {nullptr, "  unnamed 6"},
        {"abcdefghijklmnopqrstuvwxyz1234", "  abcdefghijklmnopqrstu"}, // 21 kept
        {"4 cdefghijklmnopqrstuvwxyz1234", "4 cdefghijklmnopqrstuvw"}, // 23 kept
    };
    host.setProgram(5);
    for (const Case& c : cases) {
        // setProgramName takes a non-const char*; the cast also lets the null case through.
        fx->setProgramName(const_cast<char*>(c.in));
        EXPECT_EQ(host.getProgramName(), c.stored) << (c.in ? c.in : "(null)");
    }
}

// copyProgram copies the current program, name included, over the target slot as one whole record.
TEST_F(EffectTest, CopyProgramCopiesTheWholeRecordWithinTheBank) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    host.setProgram(2); // "1 Cathedral 1", on favourite 1
    EXPECT_TRUE(fx->copyProgram(127));
    EXPECT_EQ(std::memcmp(&(*fx->programs)[127], &(*fx->programs)[2], sizeof(ProgramRecord)), 0);
    EXPECT_EQ(host.getProgramNameIndexed(127), std::optional<std::string>("1 Cathedral 1"));

    const ProgramBank before = *fx->programs;
    host.clearRequests();
    // Targets outside 0..127 return false, leave the whole bank untouched and send the host no
    // request.
    EXPECT_FALSE(fx->copyProgram(128));
    EXPECT_FALSE(fx->copyProgram(-1));
    EXPECT_EQ(std::memcmp(&before, fx->programs, sizeof before), 0);
    EXPECT_TRUE(host.requests().empty());
}

// Selecting or renaming a program sends IO-changed and then update-display, in that order. With
// notifyHost cleared the request list is empty as a whole, not just free of these two notices.
TEST_F(EffectTest, ProgramChangesTellTheHostOnlyWhileNotifyHostIsSet) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    const std::vector<int32_t> told{audioMasterIOChanged, audioMasterUpdateDisplay};
    host.clearRequests();
    host.setProgram(3);
    EXPECT_EQ(hostNotifications(host), told);
    host.clearRequests();
    host.setProgramName("Renamed");
    EXPECT_EQ(hostNotifications(host), told);

    fx->notifyHost = false;
    host.clearRequests();
    host.setProgram(4);
    host.setProgramName("Quiet");
    EXPECT_TRUE(host.requests().empty());
}

// Capability strings match exactly and case-sensitively: "PlugAsSend" and "plugAsSend " with a
// trailing space get 0, as do unknown strings and the empty string. Explicit refusals get -1.
TEST_F(EffectTest, CapabilityAnswers) {
    ASSERT_NE(load(), nullptr);
    struct Case {
        const char* text;
        intptr_t answer;
    };
    const Case cases[] = {
        {"plugAsChannelInsert", 1}, {"plugAsSend", 1},  {"receiveVstMidiEvent", 1},
        {"sendVstEvents", -1},      {"bypass", -1},     {"8in8out", -1},
        {"CanBypass", -1},          {"2in2out", 0},     {"noRealTime", 0},
        {"PlugAsSend", 0},          {"plugAsSend ", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.canDo(c.text), c.answer) << c.text;
    // The last canDo trace holds the last question asked, the empty string, so every question is
    // traced as it arrives.
    const auto asked = traces.find("vst_effect::canDo()");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().text, "");
}

// hostCanFileSelect follows the host's openFileSelector answer, where any nonzero answer counts as
// yes. The one exception is vendor exactly "Ableton" with product exactly "Live".
// LiveWithoutToolbar then answers 1 when the flag is set and -1 otherwise.
TEST_F(EffectTest, HostFileSelectorAndTheLiveException) {
    struct Case {
        intptr_t answer;
        const char* vendor;
        const char* product;
        bool canSelect;
    };
    const Case cases[] = {
        {1, "Ableton", "Live", false},
        {1, "Ableton", "Live 11", true}, // only the exact product name is that host
        {1, "Ableton Inc", "Live", true},
        {-1, "Some", "Host", true}, // any nonzero answer reads as yes
        {0, "Some", "Host", false},
        {1, "", "", true},
    };
    for (const Case& c : cases) {
        // Each case uses a fresh host with its answers set before loadEntry, which is where the
        // effect is created.
        k27::PluginHost other;
        other.setCanDo("openFileSelector", c.answer);
        other.setHostVendor(c.vendor);
        other.setHostProduct(c.product);
        ASSERT_TRUE(other.loadEntry(&createEffectInstance)) << other.lastError();
        auto* fx = static_cast<vst_effect*>(other.effect()->object);
        EXPECT_EQ(fx->hostCanFileSelect, c.canSelect) << c.vendor << "/" << c.product;
        EXPECT_EQ(other.canDo("LiveWithoutToolbar"), c.canSelect ? 1 : -1);
    }
}

// A null host callback yields no effect, and so does a host reporting version 0; the loader's
// error text says the entry returned null.
TEST_F(EffectTest, EntryRefusesMissingOrAncientHosts) {
    EXPECT_EQ(createEffectInstance(nullptr), nullptr);
    host.setHostVersion(0);
    EXPECT_EQ(load(), nullptr);
    EXPECT_NE(host.lastError().find("returned null"), std::string::npos);
}

// Program 7 is selected and renamed first, so the test can show that a rebuild keeps the
// selection, the whole bank and the engine's values.
TEST_F(EffectTest, NewRateRebuildsOnlyWhenItDiffers) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    host.setProgram(7);
    host.setProgramName("Kept");
    const ProgramBank bank = *fx->programs;
    const uint32_t setups = fx->setup_count;

    // A block size with the current 44100 Hz rate is only recorded; setup_count stays put and the
    // call still answers 1.
    EXPECT_EQ(host.dispatch(effSetBlockSizeAndSampleRate, 0, 512, nullptr, 44100.0f), 1);
    EXPECT_EQ(fx->setup_count, setups);
    EXPECT_EQ(fx->getBlockSize(), 512);

    // A different rate rebuilds once and reapplies program 7's values to the engine.
    host.dispatch(effSetBlockSizeAndSampleRate, 0, 256, nullptr, 48000.0f);
    EXPECT_EQ(fx->setup_count, setups + 1);
    EXPECT_EQ(k27test::heardEngine(fx).sampleRate, 48000.0f);
    EXPECT_EQ(host.getProgram(), 7);
    EXPECT_EQ(std::memcmp(&bank, fx->programs, sizeof bank), 0);
    for (int32_t i = 0; i < kNumParams; ++i)
        EXPECT_EQ(k27test::heardEngine(fx).params[i].normalized, bank[7].values[i]) << i;

    // The rate alone only records; resume applies it.
    host.setSampleRate(96000.0f);
    EXPECT_EQ(fx->setup_count, setups + 1);
    host.suspend();
    EXPECT_EQ(k27test::heardEngine(fx).sampleRate, 48000.0f);
    host.resume();
    EXPECT_EQ(fx->setup_count, setups + 2);
    EXPECT_EQ(k27test::heardEngine(fx).sampleRate, 96000.0f);
    host.resume(); // same rate: nothing to do
    EXPECT_EQ(fx->setup_count, setups + 2);
    // The setup_count trace reports the running count, here the two rebuilds added to the starting
    // value.
    EXPECT_EQ(traces.find("vst_effect::setup_count").back().i, static_cast<int32_t>(setups + 2));
}

// Suspending and resuming after every block must not clear the reverb tail. Forty blocks of 256
// frames from one impulse must match an uninterrupted instance exactly, and the last frame must
// still be nonzero.
TEST_F(EffectTest, SuspendAndResumeKeepTheTailRunning) {
    // Two instances fed the same impulse; one is suspended and resumed between every block.
    k27::PluginHost paused;
    ASSERT_NE(load(), nullptr);
    ASSERT_TRUE(paused.loadEntry(&createEffectInstance));
    // Only the first sample of the impulse is 1; aggregate initialisation zeroes the rest.
    float impulse[256] = {1.0f}, silence[256] = {};
    float a[2][256], b[2][256];
    float* outA[2] = {a[0], a[1]};
    float* outB[2] = {b[0], b[1]};
    bool identical = true;
    float tail = 0.0f;
    for (int block = 0; block < 40; ++block) {
        float* in[2] = {block == 0 ? impulse : silence, block == 0 ? impulse : silence};
        host.processReplacing(in, outA, 256);
        paused.processReplacing(in, outB, 256);
        paused.suspend();
        paused.resume();
        identical = identical && std::memcmp(a, b, sizeof a) == 0;
        if (block == 39) tail = std::fabs(b[0][255]) + std::fabs(b[1][255]);
    }
    EXPECT_TRUE(identical);
    EXPECT_GT(tail, 0.0f);
}

// Zero, negative, NaN, infinite and above-768000 rates are ignored on all three routes, leaving
// the rate at 44100 with no setup.
TEST_F(EffectTest, UnusableSampleRatesAreIgnored) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    const float bad[] = {0.0f, -44100.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(), 768001.0f};
    const uint32_t setups = fx->setup_count;
    for (float rate : bad) {
        host.setSampleRate(rate);
        host.dispatch(effSetBlockSizeAndSampleRate, 0, 512, nullptr, rate);
        host.resume();
        EXPECT_EQ(fx->getSampleRate(), 44100.0f) << rate;
    }
    EXPECT_EQ(fx->setup_count, setups);

    // 768000 itself is accepted, so the upper bound is inclusive. The longest late line then holds
    // 2 × 768000 + 2 = 1536002 samples.
    host.setSampleRate(768000.0f);
    host.resume();
    EXPECT_EQ(k27test::heardEngine(fx).sampleRate, 768000.0f);
    EXPECT_TRUE(k27test::heardEngine(fx).buffersReady());
    // Buffers sized by the rate: the longest late line holds 2 s.
    EXPECT_EQ(k27test::heardEngine(fx).lateLine[7].length,
              static_cast<int32_t>(2.0f * 768000.0f) + 2);
}

// Delay buffers that cannot be allocated: dry input passes through until a set-up succeeds.
TEST_F(EffectTest, MissingDelayBufferPassesDryAudioUntilTheNextSetup) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    host.setProgram(0);

    // Every allocation fails while the freer still deletes what it gets. Restoring the default
    // straight after resume lets later setups allocate again.
    setDelayBufferAllocator([](std::size_t) -> float* { return nullptr; },
                            [](float* buffer) { delete[] buffer; });
    host.setSampleRate(48000.0f);
    host.resume();
    setDelayBufferAllocator(nullptr, nullptr);
    EXPECT_FALSE(k27test::heardEngine(fx).buffersReady());
    EXPECT_FALSE(traces.find("vst_effect::setup() delay buffer missing, dry pass-through").empty());

    float inL[64], inR[64], outL[64], outR[64];
    for (int i = 0; i < 64; ++i)
        inL[i] = 0.5f, inR[i] = -0.25f * (i % 3), outL[i] = outR[i] = 9.f;
    float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    host.processReplacing(in, out, 64);
    EXPECT_EQ(std::memcmp(outL, inL, sizeof inL), 0);
    EXPECT_EQ(std::memcmp(outR, inR, sizeof inR), 0);
    for (int i = 0; i < 64; ++i)
        outL[i] = outR[i] = 9.f;
    host.process(in, out, 64); // accumulating: adds nothing
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(outL[i] + outR[i], 18.f) << i;

    // A setup at a new rate with working allocation rebuilds the buffers and ends the dry
    // pass-through.
    host.setSampleRate(44100.0f);
    host.resume();
    EXPECT_TRUE(k27test::heardEngine(fx).buffersReady());
    float impulseL[64] = {1.0f}, silence[64] = {};
    float* impulse[2] = {impulseL, silence};
    float total = 0.0f;
    for (int block = 0; block < 200; ++block) {
        host.processReplacing(impulse, out, 64);
        // The left input switches to silence after the first block, so only one impulse enters and
        // the total measures its tail.
        impulse[0] = silence;
        for (int i = 0; i < 64; ++i)
            total += std::fabs(outL[i]) + std::fabs(outR[i]);
    }
    EXPECT_GT(total, 0.0f); // the reverb sounds again
}

// On first start the missing bank file is traced as one load problem, then the file is written
// without a save error, at the pinned size of 18588 bytes.
TEST_F(EffectTest, FirstStartWritesTheDefaultBankAndLoadsIt) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(std::string(fx->defaultBankPath), defaultBank());
    EXPECT_EQ(std::filesystem::file_size(defaultBank()), 18588u);
    ASSERT_EQ(traces.find("loadFXB(0) PROBLEM").size(), 1u);
    EXPECT_TRUE(traces.find("saveFXB(0) ERROR").empty());
    EXPECT_EQ(host.getProgram(), 0);
    EXPECT_EQ(host.getProgramNameIndexed(50), std::optional<std::string>("8 Zodiac 1"));

    // A second instance reads the bank the first one left, without rewriting it.
    host.setProgram(9);
    // The renamed program is saved under the two-space prefix, which the second instance reads
    // back.
    host.setProgramName("Mine");
    ASSERT_EQ(fx->saveFXB(SaveDefaultBank), 0);
    traces.clear();
    k27::PluginHost second;
    ASSERT_TRUE(second.loadEntry(&createEffectInstance));
    EXPECT_TRUE(traces.find("loadFXB(0) PROBLEM").empty());
    EXPECT_EQ(second.getProgramNameIndexed(9), std::optional<std::string>("  Mine"));
}

// Load still reports one problem plus the not-a-file trace, and the programs equal the factory
// bank byte for byte.
TEST_F(EffectTest, FolderAtTheDefaultBankPathIsLeftAloneWithTheFactoryPrograms) {
    // A folder where the bank file should be: it is neither read nor replaced, not even tried.
    std::filesystem::create_directories(defaultBank());
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(traces.find("loadFXB(0) PROBLEM").size(), 1u);
    EXPECT_EQ(traces.find("loadFXB(0): DEFAULT BANK IS NOT A FILE, LEFT AS IT IS").size(), 1u);
    EXPECT_TRUE(traces.find("saveFXB(0) ERROR").empty());
    EXPECT_EQ(std::memcmp(fx->programs->records, FactoryBank, sizeof FactoryBank), 0);
    EXPECT_EQ(host.getProgram(), 0);
}

// XDG_CONFIG_HOME is used only when set to an absolute path; empty or relative values fall back to
// HOME/.config. "K27/K27_def.fxb" is appended in both cases. With no usable HOME the result is -2
// with an empty path.
TEST_F(EffectTest, DefaultBankPathFollowsTheConfigurationFolder) {
    struct Case {
        const char* xdg; // null: unset
        const char* home;
        int32_t result;
        const char* path;
    };
    const Case cases[] = {
        {"/cfg", "/home/u", 0, "/cfg/K27/K27_def.fxb"},
        {nullptr, "/home/u", 0, "/home/u/.config/K27/K27_def.fxb"},
        {"", "/home/u", 0, "/home/u/.config/K27/K27_def.fxb"},
        {"relative", "/home/u", 0, "/home/u/.config/K27/K27_def.fxb"},
        {nullptr, nullptr, -2, ""},
        {nullptr, "", -2, ""},
    };
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    for (const Case& c : cases) {
        c.xdg ? setenv("XDG_CONFIG_HOME", c.xdg, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        char path[vst_effect::kPathSize];
        // Prefilling with '#' proves an empty result was written as a terminator, not left over.
        std::memset(path, '#', sizeof path);
        EXPECT_EQ(vst_effect::buildDefaultBankPath(path), c.result);
        EXPECT_STREQ(path, c.path);
    }
    // An 1100-character folder cannot fit in kPathSize, so the call fails with -2 and writes an
    // empty path; a null buffer gives -1.
    std::string longFolder(1100, 'a');
    longFolder[0] = '/';
    setenv("XDG_CONFIG_HOME", longFolder.c_str(), 1);
    char path[vst_effect::kPathSize];
    EXPECT_EQ(vst_effect::buildDefaultBankPath(path), -2);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(vst_effect::buildDefaultBankPath(nullptr), -1);
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

TEST_F(EffectTest, NoConfigurationFolderStillStartsWithFactoryPrograms) {
    unsetenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    unsetenv("HOME");
    vst_effect* fx = load();
    // HOME is restored right after load and before any ASSERT, so a failing assertion cannot
    // return with HOME still unset.
    if (savedHome) setenv("HOME", home.c_str(), 1);
    ASSERT_NE(fx, nullptr);
    EXPECT_STREQ(fx->defaultBankPath, "");
    EXPECT_EQ(std::memcmp(fx->programs->records, FactoryBank, sizeof FactoryBank), 0);
}

} // namespace

namespace {

// What a careless host hands over is survived: rates no engine can use, channels left null,
// and questions about parameters that do not exist.
TEST_F(EffectTest, WhatSloppyHostsSendIsSurvived) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    host.setProgram(3);
    const uint32_t setups = fx->setup_count;
    // Positive rates below 1, down to 1e-20, are refused like the other unusable rates, with no
    // setup.
    for (float rate : {1e-20f, 0.5f, 0.999f}) {
        host.setSampleRate(rate);
        host.resume();
        EXPECT_EQ(fx->getSampleRate(), 44100.0f) << rate;
    }
    EXPECT_EQ(fx->setup_count, setups);

    // Each channel pointer left null in turn: the others sound as with all four present.
    constexpr int kFrames = 600; // more than one scratch piece
    std::vector<float> impulse(kFrames, 0.0f);
    impulse[0] = 1.0f;
    // Outputs are prefilled with 7 before each render. The null channel index picks what is left
    // null: 0 or 1 an input, 2 or 3 output 0 or 1, and -1 nothing.
    auto render = [&](k27::PluginHost& h, int nullChannel, std::vector<float>(&out)[2]) {
        for (auto& o : out)
            o.assign(kFrames, 7.0f);
        float* in[2] = {impulse.data(), impulse.data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        if (nullChannel == 0 || nullChannel == 1) in[nullChannel] = nullptr;
        if (nullChannel == 2 || nullChannel == 3) outs[nullChannel - 2] = nullptr;
        h.processReplacing(in, outs, kFrames);
    };
    for (int nullChannel = 0; nullChannel < 4; ++nullChannel) {
        // Fresh instances for each case start from the same state, so no tail from the previous
        // render reaches the comparison.
        k27::PluginHost reference, sloppy;
        ASSERT_TRUE(reference.loadEntry(&createEffectInstance));
        ASSERT_TRUE(sloppy.loadEntry(&createEffectInstance));
        reference.setProgram(3);
        sloppy.setProgram(3);
        std::vector<float> expected[2], got[2];
        if (nullChannel < 2) {
            // A null input reads as silence: the reference gets silence on that channel.
            std::vector<float> silent(kFrames, 0.0f);
            for (auto& o : expected)
                o.assign(kFrames, 0.0f);
            float* in[2] = {impulse.data(), impulse.data()};
            in[nullChannel] = silent.data();
            float* outs[2] = {expected[0].data(), expected[1].data()};
            reference.processReplacing(in, outs, kFrames);
        } else {
            render(reference, -1, expected);
        }
        render(sloppy, nullChannel, got);
        for (int ch = 0; ch < 2; ++ch) {
            if (nullChannel >= 2 && ch == nullChannel - 2) continue; // nothing was written
            EXPECT_EQ(got[ch], expected[ch]) << "null channel " << nullChannel << ", out " << ch;
        }
    }

    // Only the 22 table indices can be automated; -1, 22 and 1000 answer 0.
    for (int32_t index : {-1, 22, 1000})
        EXPECT_EQ(host.dispatch(effCanBeAutomated, index), 0) << index;
    for (int32_t index = 0; index < kNumParams; ++index)
        EXPECT_EQ(host.dispatch(effCanBeAutomated, index), 1) << index;
}

} // namespace
