// The built K27.so, loaded with dlopen through its entry point exactly as a Linux host does.
#include "host/plugin_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Every test loads this one module, whose path is fixed at build time through the K27_MODULE_PATH
// macro.
const std::string kModule = K27_MODULE_PATH;

// Each test gets a fresh temporary directory as XDG_CONFIG_HOME, so anything the module writes
// under its config home, such as the default bank K27/K27_def.fxb checked below, lands there and
// is deleted in TearDown.
class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/k27-module-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        configDir = pattern;
        // The overwrite flag 1 replaces any value inherited from the environment. SetUp runs
        // before the test body, so this is in place before any host loads the module.
        setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(configDir); }
    std::string configDir;
};

// Two zero-filled channels of equal length. data() refreshes the pointer array on every call and
// returns it, in the float** shape that process and processReplacing expect.
struct Stereo {
    explicit Stereo(int frames) : left(frames), right(frames) {}
    float* channels[2];
    float** data() {
        channels[0] = left.data(), channels[1] = right.data();
        return channels;
    }
    // Checks both channels sample by sample. This relies on left and right having the same length,
    // which the constructor guarantees.
    bool finite() const {
        for (size_t i = 0; i < left.size(); ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) return false;
        return true;
    }
    std::vector<float> left, right;
};

// Lists the module's defined dynamic symbols with nm and keeps the third field of each line that
// parses into address, type and name. The set must equal the two names exactly, so any extra
// export fails the test.
TEST_F(ModuleTest, ExportsOnlyTheTwoEntryPoints) {
    FILE* pipe = popen(("nm -D --defined-only '" + kModule + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        char address[64], type[8], name[900];
        if (std::sscanf(line, "%63s %7s %899s", address, type, name) == 3) symbols.insert(name);
    }
    // A nonzero status means nm itself failed, so the test stops instead of judging the parsed
    // output.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(symbols, (std::set<std::string>{"VSTPluginMain", "main"}));
}

// The AEffect fields are read right after load, before effOpen. The dispatcher answers are checked
// only after open.
TEST_F(ModuleTest, IdentityAsAHostReadsIt) {
    k27::PluginHost host;
    ASSERT_TRUE(host.load(kModule)) << host.lastError();
    const AEffect* e = host.effect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numPrograms, 128);
    EXPECT_EQ(e->numParams, 22);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    // Programs travel as chunks, so a host saves the whole bank with a session.
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing |
                            effFlagsProgramChunks); // 57
    EXPECT_EQ(e->uniqueID, K27_FOURCC('W', 'q', '5', 'k'));
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(e->ioRatio, 1.0f);
    EXPECT_NE(e->process, nullptr);
    EXPECT_NE(e->processReplacing, nullptr);
    EXPECT_EQ(e->processDoubleReplacing, nullptr);

    host.open();
    EXPECT_EQ(host.getEffectName(), "K27");
    EXPECT_EQ(host.getVendorString(), "Brackwater Labs");
    EXPECT_EQ(host.getProductString(), "K27 Reverb");
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 777);
    EXPECT_EQ(host.dispatch(effGetPlugCategory), 6);
    EXPECT_EQ(host.dispatch(effGetVstVersion), 2300);
    VstEvents events{};
    EXPECT_EQ(host.dispatch(effProcessEvents, 0, 0, &events), 1); // taken, and ignored
    EXPECT_EQ(host.getProgram(), 0);
    EXPECT_EQ(host.getProgramName(), "  Auditorium 1");

    // At construction the effect asked once about the file selector and told the host about
    // program 0.
    std::vector<int32_t> asked;
    // Only the number of audioMasterCanDo requests matters here, so the opcode itself is what gets
    // collected.
    for (const k27::HostRequest& r : host.requests())
        if (r.opcode == audioMasterCanDo) asked.push_back(r.opcode);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(host.countRequests(audioMasterIOChanged), 1u);
}

TEST_F(ModuleTest, ParameterTextsThroughTheDispatcher) {
    k27::PluginHost host;
    ASSERT_TRUE(host.load(kModule)) << host.lastError();
    struct Case {
        int32_t index;
        float value;
        const char* name;
        const char* display;
    };
    // Each case sets a value and expects the display text eight characters wide, right-aligned.
    // For Pre Delay, 0.0, 0.5 and 1.0 show 0.00, 100.00 and 200.00.
    const Case cases[] = {
        {0, 0.0f, "Pre Delay", "    0.00"},   {0, 1.0f, "Pre Delay", "  200.00"},
        {0, 0.5f, "Pre Delay", "  100.00"},   {8, 0.5f, "Decay RT60", "    1.00"},
        {2, 0.0f, "Early Size", "    0.33"},  {5, 1.0f, "Late Size", "  666.00"},
        {10, 1.0f, "Low Damp", "   -6.00"},   {9, 1.0f, "FB L Freq", "20000.00"},
        {1, 0.5f, "Pre Symetry", "    0.00"},
    };
    for (const Case& c : cases) {
        host.setParameter(c.index, c.value);
        // Exact float equality: the stored value must come back unchanged, not rounded or clamped.
        EXPECT_EQ(host.getParameter(c.index), c.value);
        EXPECT_EQ(host.getParameterName(c.index), c.name);
        EXPECT_EQ(host.getParameterDisplay(c.index), c.display) << c.name << " " << c.value;
        EXPECT_EQ(host.getParameterLabel(c.index), "");
    }
    // Hosts that pass null string pointers get nothing written and 0.
    EXPECT_EQ(host.dispatch(effGetParamDisplay, 0, 0, nullptr), 0);
    EXPECT_EQ(host.dispatch(effGetProgramName, 0, 0, nullptr), 0);
    EXPECT_EQ(host.dispatch(effGetEffectName, 0, 0, nullptr), 0);
    // effCanDo with a null string must also answer 0 rather than dereference it.
    EXPECT_EQ(host.dispatch(effCanDo, 0, 0, nullptr), 0);
}

// The orders real Linux hosts use, quirks included: none may crash or change the answers.
TEST_F(ModuleTest, HostQuirkSequences) {
    using Step = std::function<void(k27::PluginHost&)>;
    // Feeds a unit impulse on the first frame through both processReplacing and process on the
    // same buffers. An ASSERT inside this lambda returns only from the lambda, so the sequence's
    // later steps still run after a failure.
    auto block = [](k27::PluginHost& h) {
        Stereo in(512), out(512);
        in.left[0] = in.right[0] = 1.0f;
        h.processReplacing(in.data(), out.data(), 512);
        h.process(in.data(), out.data(), 512);
        ASSERT_TRUE(out.finite());
    };
    // Each entry is a name and an ordered list of steps, run on a fresh host.
    const std::vector<std::pair<const char*, std::vector<Step>>> sequences = {
        {"typical",
         {[](auto& h) { h.open(); }, [](auto& h) { h.setSampleRate(48000); },
          [](auto& h) { h.setBlockSize(512); }, [](auto& h) { h.resume(); },
          [](auto& h) { h.startProcess(); }, block, [](auto& h) { h.stopProcess(); },
          [](auto& h) { h.suspend(); }}},
        {"rate and block size before open",
         {[](auto& h) { h.setSampleRate(44100); }, [](auto& h) { h.setBlockSize(256); },
          [](auto& h) { h.open(); }, [](auto& h) { h.resume(); }, block}},
        {"open twice", {[](auto& h) { h.open(); }, [](auto& h) { h.open(); }, block}},
        {"process before resume", {[](auto& h) { h.open(); }, block, [](auto& h) { h.resume(); }}},
        {"zero rate and block size at open",
         {[](auto& h) { h.setSampleRate(0); }, [](auto& h) { h.setBlockSize(0); },
          [](auto& h) { h.open(); }, [](auto& h) { h.resume(); }, block}},
        {"scanner crash-free test",
         {[](auto& h) { h.resume(); },
          [](auto& h) {
              // This sequence never sends effOpen. Silent input after a bare resume must give
              // output below 1e-6.
              Stereo zeros(1024), out(1024);
              h.processReplacing(zeros.data(), out.data(), 1024);
              for (float s : out.left)
                  ASSERT_LT(std::fabs(s), 1e-6f);
          },
          [](auto& h) { h.suspend(); }}},
        {"editor requests without a window",
         {[](auto& h) { h.getRect(); }, [](auto& h) { h.editIdle(); },
          [](auto& h) { h.editClose(); }}},
    };
    // A new PluginHost per sequence keeps state from carrying over. After the steps, the identity
    // and the first parameter name must be unchanged, and close must answer 1.
    for (const auto& [name, steps] : sequences) {
        SCOPED_TRACE(name);
        k27::PluginHost host;
        ASSERT_TRUE(host.load(kModule)) << host.lastError();
        for (const Step& step : steps)
            step(host);
        EXPECT_EQ(host.getEffectName(), "K27");
        EXPECT_EQ(host.effect()->numParams, 22);
        EXPECT_EQ(host.effect()->uniqueID, K27_FOURCC('W', 'q', '5', 'k'));
        EXPECT_EQ(host.getParameterName(0), "Pre Delay");
        EXPECT_EQ(host.close(), 1);
    }
}

// First arrival of the wet signal, in frames, for an impulse at the given rate (after the
// delays have settled), with the engine rebuilt the way hosts announce a rate: effSetSampleRate
// while suspended, then resume.
int firstArrival(float rate) {
    // Returns -1 if the module fails to load, or if no left sample exceeds 1e-6 within 200 blocks
    // (102400 frames).
    k27::PluginHost host;
    if (!host.load(kModule)) return -1;
    host.open();
    host.setSampleRate(rate);
    host.setBlockSize(512);
    host.setParameter(21, 1.0f); // wet only
    host.setParameter(0, 1.0f);  // 200 ms pre-delay
    host.resume();
    host.startProcess();
    Stereo in(512), out(512);
    // Delay changes glide over 100 ms: let the glide end on silence first.
    for (int frames = 0; frames < rate * 0.3f; frames += 512)
        host.processReplacing(in.data(), out.data(), 512);
    // The impulse is only in the first measured block, because the loop clears it after that block
    // is processed. A hit at index 100 of block 17 returns 8804.
    in.left[0] = in.right[0] = 1.0f;
    for (int block = 0; block < 200; ++block) {
        host.processReplacing(in.data(), out.data(), 512);
        in.left[0] = in.right[0] = 0.0f;
        for (int i = 0; i < 512; ++i)
            if (std::fabs(out.left[i]) > 1e-6f) return block * 512 + i;
    }
    return -1;
}

TEST_F(ModuleTest, ResumeRebuildsForTheHostsSampleRate) {
    const int at44 = firstArrival(44100.0f);
    const int at48 = firstArrival(48000.0f);
    const int at96 = firstArrival(96000.0f);
    // 200 ms is 8820 frames at 44100, so 8000 is a floor below it. The check also rejects a -1
    // result.
    ASSERT_GT(at44, 8000); // past the 200 ms pre-delay
    // The same delay in seconds at every rate.
    EXPECT_NEAR(at48 / 48000.0, at44 / 44100.0, 0.0005);
    EXPECT_NEAR(at96 / 96000.0, at44 / 44100.0, 0.0005);
}

} // namespace

namespace {

// The chunk the host saves with a session, copied out of the plug-in's memory.
std::vector<uint8_t> chunkOf(k27::PluginHost& host, bool program) {
    // Index 1 asks for the current program's chunk and 0 for the whole bank. A nonpositive size or
    // a null pointer gives an empty vector, and copying keeps a snapshot that later dispatches
    // cannot disturb.
    void* data = nullptr;
    const intptr_t size = host.dispatch(effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The size is passed apart from the bytes so tests can send sizes that do not match. An empty
// vector is sent as a null pointer.
intptr_t giveChunk(k27::PluginHost& host, const std::vector<uint8_t>& chunk, bool program,
                   intptr_t size) {
    return host.dispatch(effSetChunk, program ? 1 : 0, size,
                         chunk.empty() ? nullptr : const_cast<uint8_t*>(chunk.data()));
}

// One name for each of the 128 programs. A missing name becomes "?", so two hosts that both lack a
// name at the same index still compare equal.
std::vector<std::string> namesOf(k27::PluginHost& host) {
    std::vector<std::string> names;
    for (int p = 0; p < 128; ++p)
        names.push_back(host.getProgramNameIndexed(p).value_or("?"));
    return names;
}

} // namespace

// A session reopened, or a track duplicated, gets exactly the bank and program the user left.
TEST_F(ModuleTest, ASessionChunkBringsBackTheWholeBankAndProgram) {
    // Program 28 is renamed and gets parameter 8. Then program 70 becomes current and gets
    // parameter 0, so the bank taken next must carry both programs and the current index 70.
    k27::PluginHost first;
    ASSERT_TRUE(first.load(kModule)) << first.lastError();
    first.setProgram(28);
    first.setProgramName("My Hall");
    first.setParameter(8, 0.61f);
    first.setProgram(70);
    first.setParameter(0, 0.2f);
    const std::vector<uint8_t> bank = chunkOf(first, false);
    ASSERT_FALSE(bank.empty());
    const std::string defaultBank = configDir + "/K27/K27_def.fxb";
    // last_write_time throws if the file is absent, so this also requires that the first host
    // created the default bank.
    const auto stamp = std::filesystem::last_write_time(defaultBank);

    k27::PluginHost second;
    ASSERT_TRUE(second.load(kModule)) << second.lastError();
    EXPECT_EQ(giveChunk(second, bank, false, intptr_t(bank.size())), 1);
    EXPECT_EQ(second.getProgram(), 70);
    EXPECT_EQ(namesOf(second), namesOf(first));
    EXPECT_EQ(second.getParameter(0), 0.2f);
    second.setProgram(28);
    EXPECT_EQ(second.getParameter(8), 0.61f);
    second.setProgram(70);
    // Switching to 28 and back to 70 must leave the bank chunk byte-identical to the one that was
    // restored.
    EXPECT_EQ(chunkOf(second, false), bank);
    EXPECT_EQ(std::filesystem::last_write_time(defaultBank), stamp) << "the default bank moved";

    // A program chunk lands on the current program.
    first.setProgram(28);
    // Taken with 28 current, then given to the second host while it is on 3. Program 3 must take
    // on 28's name and values.
    const std::vector<uint8_t> program = chunkOf(first, true);
    second.setProgram(3);
    EXPECT_EQ(giveChunk(second, program, true, intptr_t(program.size())), 1);
    EXPECT_EQ(second.getProgramNameIndexed(3), first.getProgramNameIndexed(28));
    EXPECT_EQ(second.getParameter(8), 0.61f);
}

TEST_F(ModuleTest, BadChunksAreRefusedAndChangeNothing) {
    k27::PluginHost donor;
    ASSERT_TRUE(donor.load(kModule)) << donor.lastError();
    donor.setProgram(12);
    const std::vector<uint8_t> bank = chunkOf(donor, false);
    const std::vector<uint8_t> program = chunkOf(donor, true);
    // Each variant changes one thing from a valid bank: one bit at offset 200, the first byte,
    // byte 4, or the last byte. The flipped case needs the bank to be longer than 200 bytes.
    std::vector<uint8_t> flipped = bank;
    flipped[200] ^= 1;
    std::vector<uint8_t> foreign = bank;
    foreign[0] = 'X';
    std::vector<uint8_t> later = bank;
    later[4] = 9;
    const std::vector<uint8_t> shortened(bank.begin(), bank.end() - 1);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& chunk;
        bool program;
        intptr_t size;
    } cases[] = {
        {"null", {}, false, 100},
        {"size 0", bank, false, 0},
        {"negative size", bank, false, -5},
        {"one byte short", shortened, false, intptr_t(shortened.size())},
        {"a flipped byte", flipped, false, intptr_t(flipped.size())},
        {"another plug-in's", foreign, false, intptr_t(foreign.size())},
        {"a later version", later, false, intptr_t(later.size())},
        {"a program chunk as a bank", program, false, intptr_t(program.size())},
        {"a bank chunk as a program", bank, true, intptr_t(bank.size())},
    };
    k27::PluginHost host;
    ASSERT_TRUE(host.load(kModule)) << host.lastError();
    // Program 5 differs from the donor's 12, so a wrongly accepted donor chunk would change the
    // current program and show up in the comparison.
    host.setProgram(5);
    const std::vector<uint8_t> before = chunkOf(host, false);
    for (const Case& c : cases) {
        // Every case must be answered with 0 and leave the whole bank as it was before.
        EXPECT_EQ(giveChunk(host, c.chunk, c.program, c.size), 0) << c.what;
        EXPECT_EQ(chunkOf(host, false), before) << c.what;
    }
}

// Sessions saved before chunks hold only the current program's values, set one by one.
TEST_F(ModuleTest, ASessionWithoutAChunkStillRestoresItsValues) {
    k27::PluginHost host;
    ASSERT_TRUE(host.load(kModule)) << host.lastError();
    const float saved[] = {0.1f, 0.9f, 0.5f, 0.25f};
    // Sets parameters 0, 5, 10 and 15. Each must read back exactly, and the current program stays
    // 0, so setting values does not switch programs.
    for (int i = 0; i < 4; ++i)
        host.setParameter(i * 5, saved[i]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.getParameter(i * 5), saved[i]);
    EXPECT_EQ(host.getProgram(), 0);
}
