// k27-render end to end, through the built binaries and the built plug-in module.
#include "tests/render/cli_fixture.h"

#include "engine/param_table.h"
#include "host/plugin_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <pty.h>
#include <sys/syscall.h>
#include <random>
#include <termios.h>
#include <thread>

using namespace k27::render::testing;

namespace {

// Returns a fixed-seed signal of size_t(seconds * rate) frames: Gaussian noise (standard deviation
// 0.2) in the first third, then silence, so each render ends on a decaying tail. For example,
// 44100 Hz and 1.3 s give 57330 frames, 19110 of them noisy. The same seed always gives the same
// samples.
std::vector<float> noiseBurst(int rate, double seconds, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.2);
    // The frame count is truncated toward zero, and every frame starts at 0 so the last two thirds
    // stay silent.
    std::vector<float> x(size_t(seconds * rate), 0.0f);
    for (size_t i = 0; i < x.size() / 3; ++i)
        x[i] = float(noise(rng));
    return x;
}

// The plug-in driven directly through the plug-in host in the order the renderer documents: the
// host's start sequence, program 0, at least 200 ms of silence in whole blocks to let the
// program's delays finish their glide, then the input and the tail in blocks of 512.
void referenceRender(const std::vector<float>& inL, const std::vector<float>& inR,
                     size_t tailFrames, std::vector<float>& outL, std::vector<float>& outR) {
    // 512 is the block size passed to setBlockSize, so no processReplacing call below ever exceeds
    // it.
    constexpr int32_t kBlock = 512;
    k27::PluginHost host;
    // An ASSERT in a void helper returns only from this function. The caller then gets empty
    // outputs, and its size assertion reports the failure.
    ASSERT_TRUE(host.load(K27_PLUGIN_PATH)) << host.lastError();
    host.open();
    host.setSampleRate(44100.0f);
    host.setBlockSize(kBlock);
    host.resume();
    host.startProcess();
    host.setProgram(0);
    std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    // Preroll length in whole blocks, rounded up: ceil(0.2 * 44100) = 8820 frames, and (8820 +
    // 511) / 512 = 18 blocks, which is 9216 frames.
    const int prerollBlocks = (int(std::ceil(0.2 * 44100.0)) + kBlock - 1) / kBlock;
    // The input buffers are still zero from their construction. The preroll output is overwritten
    // and never collected.
    for (int b = 0; b < prerollBlocks; ++b)
        host.processReplacing(in, out, kBlock);
    // The render covers the input plus the tail, and the loop below stops collecting exactly at
    // this count.
    const size_t total = inL.size() + tailFrames;
    for (size_t pos = 0; pos < total;) {
        // Input blocks end where the input ends; the tail starts on a fresh block.
        const size_t n = pos < inL.size() ? std::min<size_t>(kBlock, inL.size() - pos) : kBlock;
        // Frames past n and all tail frames are fed as zeros, so nothing from an earlier block is
        // ever replayed.
        for (size_t i = 0; i < size_t(kBlock); ++i) {
            l[i] = pos < inL.size() && i < n ? inL[pos + i] : 0.0f;
            r[i] = pos < inL.size() && i < n ? inR[pos + i] : 0.0f;
        }
        // A short final input block goes in as a shorter call. With 57330 input frames, that is
        // 111 full blocks and then one block of 498 frames.
        host.processReplacing(in, out, int32_t(n));
        // In the last tail block, only the frames before total are kept. A 33075-frame tail is 64
        // full blocks plus 307 frames of a 65th block.
        for (size_t i = 0; i < n && pos + i < total; ++i) {
            outL.push_back(ol[i]);
            outR.push_back(orr[i]);
        }
        // pos can overshoot total in the last tail block, which ends the loop.
        pos += n;
    }
}

// "RT60 (T30)   2.19 s   2.18 s" from --analyze.
bool reportedRt60(const std::string& report, double& left, double& right) {
    // The parse starts at the label, so text before it in the report does not matter.
    const size_t at = report.find("RT60 (T30)");
    if (at == std::string::npos) return false;
    // Each space in the sscanf format matches any run of whitespace, so the column widths do not
    // matter. Both numbers must parse, otherwise the result is false.
    return std::sscanf(report.c_str() + at, "RT60 (T30) %lf s %lf s", &left, &right) == 2;
}

// The row of parameter `index` in --list-params ("  8  Decay RT60  3.50 s  0.636017025"):
// its display text and normalized value.
bool listedParam(const std::string& listing, int index, std::string& display, float& normalized) {
    // The listing is scanned line by line and each line is split on whitespace, so a parameter
    // name with spaces takes several words.
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream cols(line);
        std::vector<std::string> words;
        for (std::string w; cols >> w;)
            words.push_back(w);
        // A row needs at least an index, a name, a value and a normalized number. Lines whose
        // first word is not the decimal index, such as a program header, are skipped.
        if (words.size() < 4 || words[0] != std::to_string(index)) continue;
        normalized = std::strtof(words.back().c_str(), nullptr);
        // The unit column may be empty; the display text is the last number before it.
        char* end = nullptr;
        const std::string& beforeLast = words[words.size() - 2];
        // strtof sets end to the first character it could not convert. A unit word such as "s"
        // leaves end at its start, while a bare number leaves end at its terminator.
        std::strtof(beforeLast.c_str(), &end);
        // For "8 Decay RT60 3.50 s 0.636017025", the second-last word is "s", so the display is
        // "3.50", the third-last word. With no unit, the second-last word is the display.
        display = *end == '\0' ? beforeLast : words[words.size() - 3];
        return true;
    }
    return false;
}

} // namespace

TEST_F(CliTest, RenderEqualsThePlugInDrivenByThePluginHostBitForBit) {
    // Stereo as is, mono into both inputs.
    for (int channels : {2, 1}) {
        // The label names the channel count in any failure message from this pass.
        SCOPED_TRACE(testing::Message() << channels << " channel input");
        const std::vector<float> l = noiseBurst(44100, 1.3, 11);
        // For mono, the same burst is reused as the right input, which matches the CLI feeding one
        // channel into both plug-in inputs.
        const std::vector<float> r = channels == 2 ? noiseBurst(44100, 1.3, 12) : l;
        const std::string in = path("in.wav"), out = path("out.wav");
        // A null right channel makes writeAudio write a one-channel file.
        writeAudio(in, 44100, l, channels == 2 ? &r : nullptr);
        // The CLI numbers programs from 1, so "--program 1" is the program that referenceRender
        // selects with setProgram(0).
        const RunResult run = render({"--program", "1", "--tail", "0.75", "-q", in, out});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "") << "nothing on stderr when it is not a terminal";

        std::vector<float> refL, refR;
        // size_t(0.75 * 44100) = 33075 tail frames, the same tail length the CLI is given.
        referenceRender(l, r, size_t(0.75 * 44100), refL, refR);
        const Audio got = readAudio(out);
        EXPECT_EQ(got.channels, 2);
        EXPECT_EQ(got.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT) << "the input's format";
        // This is an ASSERT so that the exact comparison below never indexes past either vector.
        ASSERT_EQ(got.l.size(), refL.size());
        size_t differing = 0;
        for (size_t i = 0; i < refL.size(); ++i)
            differing += got.l[i] != refL[i] || got.r[i] != refR[i];
        EXPECT_EQ(differing, 0u);
        // The maximum is taken only over the frames after the input's length, so it sees the tail
        // alone.
        EXPECT_GT(*std::max_element(got.l.begin() + l.size(), got.l.end()), 1e-4f)
            << "the tail carries the reverb";
    }
}

TEST_F(CliTest, DecayTimeInSecondsIsTheSameAtEveryRate) {
    double left44 = 0, right44 = 0;
    for (int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        // 0.1 s of silence with a single full-scale sample at frame 0, which makes the output the
        // program's impulse response at this rate.
        std::vector<float> click(size_t(rate / 10), 0.0f);
        click[0] = 1.0f;
        const std::string in = path("click.wav");
        writeAudio(in, rate, click, nullptr, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        // The program is picked by name here. --analyze prints the report that reportedRt60 reads,
        // and --plot writes the PNG checked below.
        const RunResult run = render({"--program", "Hall 4 Medium", "--analyze", "--plot",
                                      path("plot.png"), "-q", in, path("out.wav")});
        ASSERT_EQ(run.code, 0) << run.err;
        const Audio out = readAudio(path("out.wav"));
        EXPECT_EQ(out.rate, rate);
        // The output keeps the input's 24-bit PCM at every rate.
        EXPECT_EQ(out.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
        // The plot: a PNG of 1400 x 1120 pixels.
        const std::string png = slurp(path("plot.png"));
        // A PNG shorter than 24 bytes could not hold the bytes that the two substr checks read.
        ASSERT_GT(png.size(), 24u);
        // Byte 0 of the PNG signature is not ASCII, so only bytes 1 to 3 are compared.
        EXPECT_EQ(png.substr(1, 3), "PNG");
        // Under the PNG standard, bytes 16 to 23 are the IHDR chunk's width and height, each a
        // big-endian 32-bit number.
        EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x05\x78\0\0\x04\x60", 8));
        double left = 0, right = 0;
        ASSERT_TRUE(reportedRt60(run.out, left, right)) << run.out;
        // 44100 comes first in the loop, so its values become the baseline that 48000 and 96000
        // must match within 5 percent.
        if (rate == 44100) {
            left44 = left;
            right44 = right;
            // A baseline near zero would make a 5 percent tolerance almost zero, so the first rate
            // must show a real decay.
            EXPECT_GT(left, 0.3);
        } else {
            EXPECT_NEAR(left, left44, 0.05 * left44);
            EXPECT_NEAR(right, right44, 0.05 * right44);
        }
    }
}

TEST_F(CliTest, SetInDisplayUnitsLandsWhereTypingIntoTheEditorLands) {
    // The editor turns a typed value into normalizedFromDisplay(i, u), clipped by the effect.
    ParamRecord table[kParamCount];
    // The table gives normalizedFromDisplay its per-parameter ranges, which is how the expected
    // normalized values are computed here independently of the CLI.
    initParamTable(table);
    struct Case {
        const char* set;
        int index;
        float typed;
        const char* shown;   // the plug-in's display text afterwards
        const char* warning; // "" when in range
    } cases[] = {
        {"Pre Delay=150", 0, 150.0f, "150.00", ""},
        {"decay rt60 = 3.5", 8, 3.5f, "3.50", ""},
        {"Low Damp=-3", 10, -3.0f, "-3.00", ""},
        {"Early Size=5.2", 2, 5.2f, "5.20", ""},
        {"FB L Freq=432", 9, 432.0f, "432.00", ""},
        {"Mod Depth=0.125", 14, 0.125f, "0.12", ""}, // the host text has two decimals only
        {"Late Size=700", 5, 700.0f, "666.00", "700 m is outside 2.6"},
        {"Pre Delay=-5", 0, -5.0f, "0.00", "-5 ms is outside 0..200 ms; using 0 ms"},
        // Beyond the range by a hair is beyond it too; the bound itself is inside.
        {"Decay RT60=100.004", 8, 100.004f, "100.00",
         "100.004 s is outside 0.01..100 s; using 100 s"},
        {"Effect Mix=-0.004", 21, -0.004f, "0.00", "-0.004 is outside 0..1; using 0"},
        {"Decay RT60=100", 8, 100.0f, "100.00", ""},
        {"Decay RT60=0.01", 8, 0.01f, "0.01", ""},
    };
    // Each case runs a separate render, starting from program 1, so no case sees another case's
    // setting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // --list-params needs no input or output file. It prints the state after the program and
        // the --set have been applied.
        const RunResult run = render({"--program", "1", "--set", c.set, "--list-params"});
        ASSERT_EQ(run.code, 0) << run.err;
        std::string shown;
        float normalized = -1;
        ASSERT_TRUE(listedParam(run.out, c.index, shown, normalized)) << run.out;
        const float expected =
            std::clamp(normalizedFromDisplay(table, c.index, c.typed), 0.0f, 1.0f);
        // Floats are compared for exact equality: the CLI must reach the same float that the
        // editor's conversion plus clipping gives.
        EXPECT_EQ(normalized, expected);
        EXPECT_EQ(shown, c.shown);
        // Only the start of a warning is given in some cases, because the match is a substring
        // match. An empty warning requires stderr to be completely empty.
        if (*c.warning)
            EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, "");
    }
    // --param takes normalized values by number or name and clips with a warning.
    const RunResult run =
        render({"--param", "8=0.5", "--param", "Early Diff=1.5", "--list-params"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string shown;
    float v;
    ASSERT_TRUE(listedParam(run.out, 8, shown, v));
    EXPECT_EQ(v, 0.5f);
    // Normalized 0.5 of parameter 8 displays as 1.00 s, not 50 s, so its mapping over 0.01..100 s
    // is not linear.
    EXPECT_EQ(shown, "1.00");
    // Parameter 3 is the one named "Early Diff" in the --param above.
    ASSERT_TRUE(listedParam(run.out, 3, shown, v));
    EXPECT_EQ(v, 1.0f);
    EXPECT_NE(run.err.find("1.5 is outside 0..1; using 1"), std::string::npos) << run.err;
}

TEST_F(CliTest, ProgramsByNameAndFromPresetFiles) {
    // Names: case-insensitive, without the favourite digit; the send version wins.
    RunResult run = render({"--program", "  cathedral 1", "--list-params"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("program 3 \"Cathedral 1\""), std::string::npos) << run.out;

    // A bank: the plug-in's own default bank file, with program 5 renamed and its decay
    // changed; --program then picks from it.
    const std::string defaults = path("config/K27/K27_def.fxb");
    // The render above started the plug-in, which is when the default bank appears, so the file
    // already exists here.
    ASSERT_TRUE(std::filesystem::exists(defaults));
    std::string bank = slurp(defaults);
    // 156 header bytes plus 128 program records of 144 bytes each: 156 + 18432 = 18588.
    ASSERT_EQ(bank.size(), 18588u);
    // The record with index 4, which the CLI lists as program 5, starts at 156 + 576 = 732.
    const size_t prog5 = 156 + 144 * 4;
    // The 28-byte name field at offset 28 of the record is zeroed first, so the shorter new name
    // stays terminated.
    std::memset(&bank[prog5 + 28], 0, 28);
    std::memcpy(&bank[prog5 + 28], "  My Plate", 10);
    const unsigned char half[4] = {0x3F, 0x00, 0x00, 0x00}; // 0.5f big-endian
    // Parameters start at offset 56 of the record, 4 bytes each, so parameter 8 is at 732 + 56 +
    // 32 = 820.
    std::memcpy(&bank[prog5 + 56 + 4 * 8], half, 4);
    // Writing a std::string with << writes all of its size() bytes, embedded zeros included.
    std::ofstream(path("my.fxb"), std::ios::binary) << bank;
    // The program is chosen by name from the loaded bank, again ignoring case.
    run = render({"--fxb", path("my.fxb"), "--program", "my plate", "--list-params"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("program 5 \"My Plate\""), std::string::npos) << run.out;
    std::string shown;
    float v;
    ASSERT_TRUE(listedParam(run.out, 8, shown, v));
    EXPECT_EQ(v, 0.5f);
    // The listing shows the new name, so --list-programs reads names from the given bank too.
    run = render({"--fxb", path("my.fxb"), "--list-programs"});
    EXPECT_NE(run.out.find("  5  My Plate\n"), std::string::npos) << run.out;

    // A program file goes into the current program, which keeps its favourite digit.
    std::string fxp = bank.substr(prog5, 144);
    // 11 bytes go over a field that already holds zeros after "  My Plate", so the new name stays
    // terminated.
    std::memcpy(&fxp[28], "  From File", 11);
    std::ofstream(path("one.fxp"), std::ios::binary) << fxp;
    // --program 40 picks the slot first. --fxp then loads the file into it, so the listing shows
    // program 40 with the file's name and its decay of 0.5.
    run = render({"--program", "40", "--fxp", path("one.fxp"), "--list-params"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("program 40 \"From File\""), std::string::npos) << run.out;
    ASSERT_TRUE(listedParam(run.out, 8, shown, v));
    EXPECT_EQ(v, 0.5f);
}

TEST_F(CliTest, OutputFormatFollowsInputExtensionAndOption) {
    // 0.2 s at 48000 Hz is 9600 frames, used for both channels below.
    const std::vector<float> x = noiseBurst(48000, 0.2, 3);
    // The input is 16-bit AIFF, so a case that keeps 16-bit shows the bit depth came from the
    // input.
    writeAudio(path("in16.aiff"), 48000, x, &x, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    struct Case {
        std::vector<std::string> extra;
        const char* output;
        int format;
    } cases[] = {
        {{}, "a.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        {{}, "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {{"--format", "24"}, "c.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {{"--format", "float"}, "d.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
    };
    // The container follows the output's extension. The bit depth follows the input unless
    // --format names another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = c.extra;
        for (const char* a : {"--tail", "0.1", "-q"})
            args.push_back(a);
        args.push_back(path("in16.aiff"));
        args.push_back(path(c.output));
        const RunResult run = render(args);
        ASSERT_EQ(run.code, 0) << run.err;
        const Audio a = readAudio(path(c.output));
        EXPECT_EQ(a.format, c.format);
        EXPECT_EQ(a.rate, 48000);
        // A 0.1 s tail at 48000 Hz adds exactly 4800 frames to the input's length.
        EXPECT_EQ(a.l.size(), x.size() + 4800);
    }
}

TEST_F(CliTest, ErrorsNameTheFileAndCauseWithTheirExitCodeAndLeaveNoOutput) {
    const std::vector<float> x = noiseBurst(44100, 0.2, 4);
    writeAudio(path("in.wav"), 44100, x, &x);
    // 100 interleaved frames of 3 channels, which is 300 samples.
    std::vector<float> three(3 * 100, 0.1f);
    {
        // libsndfile is called directly because writeAudio takes at most a left and a right
        // channel.
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 3;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path("three.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        sf_writef_float(f, three.data(), 100);
        sf_close(f);
    }
    std::ofstream(path("text.wav")) << "this is not audio, just text\n";
    // Constructing the stream creates a zero-byte file.
    std::ofstream(path("empty.wav"));
    std::ofstream(path("notaplugin.so")) << "text";
    // This file must still hold these bytes after a failed render that named it as output.
    std::ofstream(path("keep.wav")) << "keep me";
    std::string bank = slurp(path("config/K27/K27_def.fxb"));
    if (bank.empty()) { // the default bank appears on the plug-in's first start
        render({"--list-programs"});
        bank = slurp(path("config/K27/K27_def.fxb"));
    }
    // A missing bank would have been created by the --list-programs run above, and must then have
    // the full 18588 bytes.
    ASSERT_EQ(bank.size(), 18588u);
    bank[16] = 'A'; // another plug-in's identifier
    std::ofstream(path("other.fxb"), std::ios::binary) << bank;
    // 100 bytes from the start of the first program record, which is less than the 144 a record
    // needs.
    std::ofstream(path("short.fxp"), std::ios::binary) << bank.substr(156, 100);

    const std::string in = path("in.wav"), out = path("out.wav");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
        // Set to false only in the cases that pass their own --plugin.
        bool withPlugin = true;
    } cases[] = {
        {{"--bogus", in, out}, 2, "unknown option --bogus"},
        {{in}, 2, "missing OUTPUT file"},
        {{"--tail", "forever", in, out}, 2, "--tail \"forever\": expected auto or seconds"},
        {{"--program", "Hal 4 Medum", in, out},
         2,
         "--program \"Hal 4 Medum\": no program of that name; did you mean \"Hall 4 Medium\""},
        {{"--program", "129", in, out}, 2, "--program 129: programs are numbered 1 to 128"},
        {{"--set", "Decay=2", in, out},
         2,
         "--set \"Decay=2\": no parameter named \"Decay\"; did you mean \"Decay RT60\"?"},
        {{"--set", "Decay RT60=long", in, out}, 2, "\"long\" is not a number"},
        {{"--format", "float", in, path("out.flac")}, 2, "FLAC cannot hold float samples"},
        {{path("nosuch.wav"), out}, 3, path("nosuch.wav") + ": No such file or directory"},
        {{path("text.wav"), out}, 3, path("text.wav") + ": is not an audio file"},
        {{path("empty.wav"), out}, 3, path("empty.wav") + ": is empty"},
        {{path("three.wav"), out}, 3, path("three.wav") + ": has 3 channels"},
        {{"--fxb", path("other.fxb"), in, out},
         3,
         path("other.fxb") + ": was saved by another plug-in (identifier \"Aq5k\""},
        {{"--fxp", path("short.fxp"), in, out}, 3, path("short.fxp") + ": is too short"},
        {{in, path("in.wav/out.wav")}, 4, "cannot create a file in folder " + path("in.wav")},
        {{in, path("missing/out.wav")}, 4, "cannot create a file in folder " + path("missing")},
        {{in, in}, 4, in + ": is the input file"},
        {{"--plugin", path("nosuch.so"), in, out}, 5, path("nosuch.so") + ": No such file", false},
        {{"--plugin", path("notaplugin.so"), in, out}, 5, path("notaplugin.so") + ": ", false},
        // A failure after the output file existed leaves it as it was.
        {{"--program", "nothing like it", in, path("keep.wav")}, 2, "no program of that name"},
    };
    // One snapshot of the folder, taken before any case runs, serves every case, so any file left
    // by one case fails it and all later cases.
    const std::vector<std::string> before = listing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult run = render(c.args, c.withPlugin);
        // Across these cases, 2 is used for options and arguments, 3 for input files, 4 for the
        // output location and 5 for the plug-in.
        EXPECT_EQ(run.code, c.code);
        // rfind with position 0 only looks at the start, so this checks that the message begins
        // with the program's name.
        EXPECT_EQ(run.err.rfind("k27-render: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Each error is exactly one newline-terminated line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line";
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(listing(), before) << "no output and no temporary file may remain";
    }
    EXPECT_EQ(slurp(path("keep.wav")), "keep me");
}

TEST_F(CliTest, InterruptedRenderLeavesNothing) {
    // 30 s is long enough that the render is still running when the signal arrives.
    const std::vector<float> x = noiseBurst(44100, 30.0, 5);
    writeAudio(path("long.wav"), 44100, x, &x);
    const std::vector<std::string> before = listing();
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        // The renderer's stderr is a terminal whose output is suspended: it stops in its first
        // progress bar, after it has created the temporary output, until the terminal resumes. So
        // the interrupt comes while the render is certainly under way, however fast it runs.
        int master = -1;
        // forkpty puts the child's standard streams on a new pseudo-terminal and gives the parent
        // its master side.
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // stdout goes to /dev/null, so only stderr writes reach the terminal. TCOOFF stops
            // terminal output, so the renderer's first progress write blocks.
            if (!freopen("/dev/null", "w", stdout) || tcflow(STDERR_FILENO, TCOOFF) != 0)
                _exit(127);
            execl(K27_RENDER_EXE, K27_RENDER_EXE, "--plugin", K27_PLUGIN_PATH,
                  path("long.wav").c_str(), path("out.wav").c_str(), static_cast<char*>(nullptr));
            // _exit is reached only if execl fails. It also keeps the forked child from running
            // the test process's exit handlers.
            _exit(127);
        }
        // Wait until the temporary output exists; only a renderer that never gets there reaches
        // the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        bool started = false;
        // The listing grows by one entry when the renderer creates its temporary output. If the
        // deadline passes instead, started stays false and the case fails below.
        while (!(started = listing().size() > before.size()) &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // To the main thread, which runs the render: its wait on the terminal ends with the signal.
        syscall(SYS_tgkill, pid, pid, signal);
        // Resume the terminal (the renderer clears its bar on the way out) and read it to the end.
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(terminal, 0);
        if (terminal >= 0) {
            EXPECT_EQ(tcflow(terminal, TCOON), 0);
            close(terminal);
        }
        std::string shown;
        char buf[512];
        // The read loop ends when the master side reports end of file or an error, which happens
        // once the child has closed the terminal.
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
            shown.append(buf, size_t(n));
        int status = 0;
        // Reaping the child before checking the listing makes sure its cleanup has finished.
        waitpid(pid, &status, 0);
        close(master);
        EXPECT_TRUE(started);
        ASSERT_TRUE(WIFEXITED(status)) << shown;
        // All four signals, SIGPIPE included, must give exit status 130.
        EXPECT_EQ(WEXITSTATUS(status), 130) << shown;
        EXPECT_EQ(listing(), before);
    }
}

TEST_F(CliTest, ProgressBarOnATerminalAndSummaryLine) {
    const std::vector<float> x = noiseBurst(44100, 8.0, 6);
    writeAudio(path("in.wav"), 44100, x, &x);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // stderr stays on the terminal, stdout goes to a file.
        if (!freopen(path(".stdout").c_str(), "w", stdout)) _exit(127);
        execl(K27_RENDER_EXE, K27_RENDER_EXE, "--plugin", K27_PLUGIN_PATH, "--program", "31",
              path("in.wav").c_str(), path("out.wav").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string terminal;
    char buf[512];
    // The master is read until the child's side closes, so the whole terminal output is captured
    // before waitpid.
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        terminal.append(buf, size_t(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << terminal;
    // Fragments of the progress line: a percentage followed by a time, elapsed time and speed.
    EXPECT_NE(terminal.find("%  0:0"), std::string::npos) << terminal;
    EXPECT_NE(terminal.find(" elapsed  "), std::string::npos) << terminal;
    EXPECT_NE(terminal.find("x real time"), std::string::npos) << terminal;
    // A carriage return followed by the standard erase-to-end-of-line sequence removes the bar.
    EXPECT_NE(terminal.rfind("\r\033[K"), std::string::npos) << "the bar is cleared at the end";
    const std::string summary = slurp(path(".stdout"));
    // The summary line starts with the output path followed by a colon.
    EXPECT_EQ(summary.rfind(path("out.wav") + ": ", 0), 0u) << summary;
    EXPECT_NE(summary.find("program 31 \"Hall 4 Medium\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("x real time"), std::string::npos) << summary;
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1);
}

TEST_F(CliTest, AutoTailKeepsEveryEchoAndEndsTenthOfASecondAfterTheLast) {
    // A delay program's echoes come with long silent gaps. The automatic tail must equal a long
    // fixed tail cut 100 ms after its last frame at or above -90 dBFS.
    for (const char* program : {"Vocal Delay 1", "Room 1 Jazz Club"}) {
        SCOPED_TRACE(program);
        // With --impulse, only an output file is given, and the automatic tail is used because no
        // --tail is passed.
        RunResult run = render({"--program", program, "-q", "--impulse", path("auto.wav")});
        ASSERT_EQ(run.code, 0) << run.err;
        run = render({"--program", program, "-q", "--tail", "6", "--impulse", path("long.wav")});
        ASSERT_EQ(run.code, 0) << run.err;
        const Audio autoTail = readAudio(path("auto.wav"));
        const Audio longTail = readAudio(path("long.wav"));
        // -90 dBFS as a linear amplitude: 10^(-90/20), about 3.16e-5.
        const float threshold = std::pow(10.0f, -90.0f / 20.0f);
        size_t lastLoud = 0;
        // A frame counts as loud if either channel reaches the threshold, and the last such frame
        // is kept.
        for (size_t i = 0; i < longTail.l.size(); ++i)
            if (std::fabs(longTail.l[i]) >= threshold || std::fabs(longTail.r[i]) >= threshold)
                lastLoud = i;
        // 4410 frames is 100 ms at 44100 Hz. The 6 s render must run past that margin, or it could
        // not show where the automatic tail has to stop.
        ASSERT_LT(lastLoud + 4410, longTail.l.size()) << "the long render must have died out";
        // For example, a last loud frame at index 100000 means 104411 frames: up to and including
        // that frame, plus 4410 more.
        ASSERT_EQ(autoTail.l.size(), lastLoud + 1 + 4410);
        // The automatic render must match the long one sample for sample over its whole length,
        // every silent gap between echoes included.
        EXPECT_TRUE(std::equal(autoTail.l.begin(), autoTail.l.end(), longTail.l.begin()));
        EXPECT_TRUE(std::equal(autoTail.r.begin(), autoTail.r.end(), longTail.r.begin()));
    }
}

TEST_F(CliTest, Rt60TableListsFullyWetProgramsAsTheirImpulseResponsesMeasure) {
    // A bank in which only programs 31 and 41 are fully wet keeps the table short.
    render({"--list-programs"}); // the plug-in writes its default bank on first start
    std::string bank = slurp(path("config/K27/K27_def.fxb"));
    ASSERT_EQ(bank.size(), 18588u);
    const unsigned char half[4] = {0x3F, 0x00, 0x00, 0x00}; // 0.5f big-endian
    // Indices 30 and 40 are programs 31 and 41. Every other program gets parameter 21, the "Effect
    // Mix" of the earlier case, set to 0.5, which gives it a dry share.
    for (int n = 0; n < 128; ++n)
        if (n != 30 && n != 40) std::memcpy(&bank[156 + 144 * n + 56 + 4 * 21], half, 4);
    std::ofstream(path("two.fxb"), std::ios::binary) << bank;

    const RunResult table = render({"--fxb", path("two.fxb"), "--rt60-table"});
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_EQ(table.out.rfind("| # | Program | RT60 L (s) | RT60 R (s) | Pre-delay L (ms) |", 0),
              0u);
    // Six newline-terminated lines in all, with rows expected only for the two programs left
    // untouched.
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 2 + 2 + 2) << table.out;
    // 126 is the 128 programs minus the two left fully wet.
    EXPECT_NE(table.out.find("The 126 programs with a dry share"), std::string::npos);
    for (int program : {31, 41}) {
        SCOPED_TRACE(program);
        // Each wet program is measured on its own as an impulse with --analyze, which gives the
        // numbers the table row must repeat.
        const RunResult ir = render({"--fxb", path("two.fxb"), "--program", std::to_string(program),
                                     "--impulse", "--analyze", "-q", path("ir.wav")});
        ASSERT_EQ(ir.code, 0) << ir.err;
        double left = 0, right = 0, arrival = 0;
        ASSERT_TRUE(reportedRt60(ir.out, left, right)) << ir.out;
        ASSERT_EQ(std::sscanf(ir.out.c_str() + ir.out.find("First arrival"), "First arrival %lf ms",
                              &arrival),
                  1);
        char row[160];
        // The row is built with the same precision the table is expected to print: two decimals
        // for RT60 and one for pre-delay.
        std::snprintf(row, sizeof row, "| %d | %s | %.2f | %.2f | %.1f |", program,
                      program == 31 ? "Hall 4 Medium" : "Room 1 Jazz Club", left, right, arrival);
        EXPECT_NE(table.out.find(row), std::string::npos) << row << "\n" << table.out;
    }
}

namespace {

// A WAV file's bytes as written by libsndfile (16-bit stereo).
std::string wavBytes(const std::string& file, int rate, size_t frames) {
    // Interleaved stereo, with every sample at 0.25.
    std::vector<float> x(2 * frames, 0.25f);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    // An empty result marks a file libsndfile would not open for writing.
    if (!f) return "";
    sf_writef_float(f, x.data(), sf_count_t(frames));
    sf_close(f);
    std::ifstream in(file, std::ios::binary);
    // The file is read back whole so that callers can change its header bytes.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes v as four little-endian bytes, the byte order of WAV header fields. For example,
// 0x7FFFFFFF is written as FF FF FF 7F.
void put32le(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char(v >> (8 * i));
}

} // namespace

TEST_F(CliTest, InputsThatDisagreeWithThemselvesAreRefusedBeforeAnythingIsAllocated) {
    // 4410 frames of 16-bit stereo, which is 17640 bytes of sample data after the header.
    const std::string fine = wavBytes(path("fine.wav"), 44100, 4410);
    struct Case {
        const char* what;
        std::function<std::string()> make; // the input file's bytes
        const char* message;
    } cases[] = {
        // The rate fields of a 44.1 kHz file say 2,147,483,647 Hz: no minutes of work, no GBs.
        {"rate 2147483647",
         [&] {
             std::string b = fine;
             // Offset 24 is the sample-rate field in the 44-byte header layout these offsets
             // assume.
             put32le(b, 24, 0x7FFFFFFF);
             return b;
         },
         "has a sample rate of 2147483647 Hz; files from 8000 to 768000 Hz"},
        {"rate 800 kHz", [&] { return wavBytes(path("x.wav"), 800000, 100); },
         "has a sample rate of 800000 Hz"},
        {"rate 7999 Hz", [&] { return wavBytes(path("x.wav"), 7999, 100); },
         "has a sample rate of 7999 Hz"},
        {"cut in its data", [&] { return fine.substr(0, fine.size() - 1001); }, "ends early"},
        {"data chunk longer than the file",
         [&] {
             std::string b = fine;
             // Offset 40 is the data chunk's size in the same layout. 2^30 bytes claims far more
             // audio than the file holds.
             put32le(b, 40, 1u << 30);
             return b;
         },
         "ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.make();
        std::ofstream(path("in.wav"), std::ios::binary | std::ios::trunc) << bytes;
        // The file written by wavBytes for some cases is removed before the snapshot, so every
        // case starts from the same listing.
        std::filesystem::remove(path("x.wav"));
        const std::vector<std::string> before = listing();
        const RunResult run = render({path("in.wav"), path("out.wav")});
        EXPECT_EQ(run.code, 3) << run.err;
        // The message must follow the input path and a colon directly.
        EXPECT_NE(run.err.find(path("in.wav") + ": " + c.message), std::string::npos) << run.err;
        EXPECT_EQ(listing(), before);
    }
    // The edges of the range render.
    for (int rate : {8000, 768000}) {
        std::ofstream(path("in.wav"), std::ios::binary | std::ios::trunc)
            << wavBytes(path("x.wav"), rate, 100);
        const RunResult run = render({"-q", "--tail", "0", path("in.wav"), path("out.wav")});
        EXPECT_EQ(run.code, 0) << rate << run.err;
        EXPECT_EQ(readAudio(path("out.wav")).rate, rate);
    }
}

TEST_F(CliTest, FixedTailIsExactBeyondTheAutomaticLimit) {
    const RunResult run =
        render({"-q", "--rate", "8000", "--tail", "90", "--impulse", path("ir.wav")});
    ASSERT_EQ(run.code, 0) << run.err;
    // One frame for the impulse plus 90 s at 8000 Hz, which is 720000 frames, with nothing cut.
    EXPECT_EQ(readAudio(path("ir.wav")).l.size(), size_t(1 + 90 * 8000));
}

TEST_F(CliTest, StandardInputAndOutputCarryTheAudio) {
    const std::vector<float> x = noiseBurst(44100, 0.3, 8);
    writeAudio(path("in.wav"), 44100, x, &x);
    writeAudio(path("in.flac"), 44100, x, &x, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    // References rendered from named files. The FLAC one is separate because its output keeps the
    // input's 24-bit format.
    ASSERT_EQ(render({"-q", "--tail", "0.5", path("in.wav"), path("ref.wav")}).code, 0);
    ASSERT_EQ(render({"-q", "--tail", "0.5", path("in.flac"), path("ref24.wav")}).code, 0);
    struct Case {
        const char* what;
        std::string stdinFile, input, output, reference;
    } cases[] = {
        {"WAV in", path("in.wav"), "-", path("out.wav"), path("ref.wav")},
        {"FLAC in", path("in.flac"), "-", path("out.wav"), path("ref24.wav")},
        {"WAV out", "", path("in.wav"), "-", path("ref.wav")},
        {"both", path("in.wav"), "-", "-", path("ref.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // stdin_ is set only for this one render and cleared right after, so later renders get no
        // such input.
        stdin_ = c.stdinFile;
        const RunResult run = render({"--tail", "0.5", c.input, c.output});
        stdin_.clear();
        ASSERT_EQ(run.code, 0) << run.err;
        // When the output is "-", run.out holds the WAV bytes, which are written to a file so
        // readAudio can decode them.
        if (c.output == "-") {
            // The WAV alone on standard output; the summary line went to stderr.
            std::ofstream(path("out.wav"), std::ios::binary | std::ios::trunc) << run.out;
            // No -q is given here, so a summary is printed, and it goes to stderr because stdout
            // carries the audio.
            EXPECT_NE(run.err.find("stereo 44100 Hz"), std::string::npos) << run.err;
        }
        const Audio got = readAudio(path("out.wav")), want = readAudio(c.reference);
        EXPECT_EQ(got.format, want.format);
        EXPECT_EQ(got.l, want.l);
        EXPECT_EQ(got.r, want.r);
        // Removing the output keeps a later case from passing on a file an earlier case left
        // behind.
        std::filesystem::remove(path("out.wav"));
    }
    // A named pipe (what a shell's <(...) hands over) reads like standard input.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
    // The writer is a separate process because opening a FIFO for writing blocks until a reader
    // opens it, which is the renderer here.
    const pid_t writer = fork();
    if (writer == 0) {
        std::ofstream(path("pipe"), std::ios::binary) << slurp(path("in.wav"));
        _exit(0);
    }
    const RunResult piped = render({"--tail", "0.5", path("pipe"), path("out.wav")});
    // The writer is reaped only after the render, which is what unblocks and drains it.
    waitpid(writer, nullptr, 0);
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(readAudio(path("out.wav")).l, readAudio(path("ref.wav")).l);

    // A cut stream is refused like a cut file.
    std::string wav = slurp(path("in.wav"));
    std::ofstream(path("cut.wav"), std::ios::binary) << wav.substr(0, wav.size() / 2);
    stdin_ = path("cut.wav");
    const RunResult cut = render({"-", path("out.wav")});
    stdin_.clear();
    EXPECT_EQ(cut.code, 3);
    // Standard input is named "standard input" in the message in place of a path.
    EXPECT_NE(cut.err.find("standard input: ends early"), std::string::npos) << cut.err;
}

TEST_F(CliTest, OutputRespectsWhatIsAtTheTarget) {
    const std::vector<float> x = noiseBurst(44100, 0.1, 9);
    writeAudio(path("in.wav"), 44100, x, &x);
    ASSERT_EQ(render({"-q", "--tail", "0", path("in.wav"), path("ref.wav")}).code, 0);
    // Audio compared, not bytes: a float WAV's PEAK chunk carries the time of writing.
    const std::vector<float> reference = readAudio(path("ref.wav")).l;
    ASSERT_FALSE(reference.empty());
    // The byte size is what a FIFO reader must receive in full.
    const size_t referenceBytes = slurp(path("ref.wav")).size();
    std::filesystem::create_directories(path("elsewhere"));
    // The read end is opened in one FIFO case's make and used in its check, so the lambdas share
    // it by reference.
    int reader = -1;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        int code;
        const char* message; // for a refusal
        std::function<void(const std::string&)> check;
        bool obeyPermissions = false;
        bool needsRoot = false;
    } cases[] = {
        {"link to a file elsewhere",
         [&](const std::string& t) {
             // The target is a link to an existing file in another folder. The render must write
             // through it and leave the link in place.
             std::ofstream(path("elsewhere/real.wav")) << "old";
             std::filesystem::create_symlink(path("elsewhere/real.wav"), t);
         },
         0, "",
         [&](const std::string& t) {
             EXPECT_TRUE(std::filesystem::is_symlink(t));
             EXPECT_EQ(readAudio(path("elsewhere/real.wav")).l, reference);
         }},
        {"FIFO with a reader",
         [&](const std::string& t) {
             ASSERT_EQ(mkfifo(t.c_str(), 0644), 0);
             // O_NONBLOCK lets the open succeed with no writer yet. The FIFO then has a reader
             // when the renderer opens it.
             reader = open(t.c_str(), O_RDONLY | O_NONBLOCK);
             // The pipe is raised to 1 MiB so the renderer's whole output fits without this
             // process reading during the render.
             fcntl(reader, F_SETPIPE_SZ, 1 << 20);
         },
         0, "",
         [&](const std::string& t) {
             EXPECT_TRUE(std::filesystem::is_fifo(t));
             // One spare byte lets an output longer than the reference show up as a larger n.
             std::string got(referenceBytes + 1, '\0');
             const ssize_t n = read(reader, got.data(), got.size());
             EXPECT_EQ(n, ssize_t(referenceBytes));
             close(reader);
             // A failed read returns -1, which is clamped to 0 before resizing.
             got.resize(size_t(std::max<ssize_t>(n, 0)));
             std::ofstream(path("fromfifo.wav"), std::ios::binary | std::ios::trunc) << got;
             EXPECT_EQ(readAudio(path("fromfifo.wav")).l, reference);
         }},
        {"FIFO without a reader",
         [](const std::string& t) { ASSERT_EQ(mkfifo(t.c_str(), 0644), 0); }, 4,
         "is a FIFO that no program reads from",
         [](const std::string& t) { EXPECT_TRUE(std::filesystem::is_fifo(t)); }},
        {"socket",
         [](const std::string& t) {
             // Binding a Unix socket creates a socket file at the path, and the file stays after
             // close.
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, t.c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(s);
         },
         4, "is a socket",
         [](const std::string& t) { EXPECT_TRUE(std::filesystem::is_socket(t)); }},
        {"link to /dev/null",
         [](const std::string& t) { std::filesystem::create_symlink("/dev/null", t); }, 0, "",
         [](const std::string& t) {
             EXPECT_TRUE(std::filesystem::is_symlink(t));
             // The check is that /dev/null is still a character device and has not been replaced
             // by a regular file.
             EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
         },
         false, true},
        {"writable file in a read-only folder",
         [&](const std::string& t) {
             // The file itself is writable but its folder allows only reading and listing, so no
             // new entry can be made beside it.
             std::ofstream(t) << "old";
             std::filesystem::permissions(std::filesystem::path(t).parent_path(),
                                          std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_exec);
         },
         0, "", [&](const std::string& t) { EXPECT_EQ(readAudio(t).l, reference); }, true},
    };
    // Each case gets a numbered folder of its own, so the count at the end sees only that case's
    // entries.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0) {
            std::printf("[  SKIPPED ] %s: only root could turn /dev/null into a file\n", c.what);
            continue;
        }
        const std::string folder = path("case" + std::to_string(index++));
        std::filesystem::create_directories(folder);
        const std::string target = folder + "/target.wav";
        c.make(target);
        // obeyPermissions_ is set for this render only and cleared right after.
        obeyPermissions_ = c.obeyPermissions;
        const RunResult run = render({"-q", "--tail", "0", path("in.wav"), target});
        obeyPermissions_ = false;
        EXPECT_EQ(run.code, c.code) << run.err;
        if (c.code != 0) {
            // The refusal must name the target followed by a colon and the cause.
            EXPECT_NE(run.err.find(target + ": " + c.message), std::string::npos) << run.err;
        }
        c.check(target);
        // Full owner permissions are restored, which the read-only folder case needs before
        // anything else happens in it.
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        // Exactly one entry must remain: the target, whatever kind of file it is.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary file stays";
    }
}

TEST_F(CliTest, DamagedDefaultBankIsKeptAndNamedAndNamesAreShownSafely) {
    ASSERT_EQ(render({"--list-programs"}).code, 0); // writes the default bank
    const std::string bankPath = path("config/K27/K27_def.fxb");
    std::string bank = slurp(bankPath);
    ASSERT_EQ(bank.size(), 18588u);
    // Program 2 named with an escape sequence and a bell; program 128 damaged.
    const char odd[] = "  \x1b[31mRed\x07\\";
    // Offset 156 + 144 + 28 is the name field of the second record, which is program 2.
    std::memcpy(&bank[156 + 144 + 28], odd, sizeof odd);
    // One bit is flipped at byte 9 of the last record, program 128, which is what makes the bank
    // read as damaged.
    bank[156 + 127 * 144 + 9] ^= 0x20;
    std::ofstream(bankPath, std::ios::binary | std::ios::trunc) << bank;

    const RunResult run = render({"--list-programs"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string kept;
    // The damaged bank is looked up by file-name prefix, because its suffix is chosen by the
    // renderer.
    for (const auto& e : std::filesystem::directory_iterator(path("config/K27")))
        if (e.path().filename().string().rfind("K27_def.fxb.damaged-", 0) == 0)
            kept = e.path().string();
    ASSERT_NE(kept, "");
    // The kept copy must match the damaged bank byte for byte.
    EXPECT_EQ(slurp(kept), bank);
    EXPECT_EQ(run.err,
              "k27-render: warning: the plug-in's default bank was damaged; it is kept as " + kept +
                  " and the new one holds every program it still gave\n");
    // In the listing, the escape is shown as \x1B, the bell as \x07 and the backslash doubled. The
    // C++ literal escapes each backslash once more.
    EXPECT_NE(run.out.find("  2  \\x1B[31mRed\\x07\\\\\n"), std::string::npos) << run.out;
    // No raw escape byte may reach stdout.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    // Once kept, it is not mentioned again.
    EXPECT_EQ(render({"--list-programs"}).err, "");
}
