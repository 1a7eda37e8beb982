// Where a rendered tail ends, and the host-side preset file reader's checks.
#include "tools/render/preset_file.h"
#include "tools/render/tail_detector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace k27::render;

namespace {

// Runs a detector over an output given frame by frame: the input's frames first, then the tail
// in blocks of 64 (silence once the given output runs out). Returns the tail's length.
int64_t tailLength(TailDetector& d, const std::vector<float>& input,
                   const std::vector<float>& output) {
    d.inputBlock(input.data(), input.data(), output.data(), output.data(), int64_t(input.size()));
    size_t pos = input.size();
    while (!d.done()) {
        std::vector<float> block(64, 0.0f);
        for (size_t i = 0; i < 64 && pos + i < output.size(); ++i)
            block[i] = output[pos + i];
        d.tailBlock(block.data(), block.data(), 64);
        pos += 64;
        EXPECT_LT(pos, output.size() + 100000) << "the tail must end";
        if (pos > output.size() + 100000) break;
    }
    return d.end() - d.inputFrames();
}

constexpr double kRate = 1000.0; // 1 frame = 1 ms keeps the cases readable
constexpr float kLoud = 0.01f;   // -40 dBFS
constexpr float kQuiet = 1e-5f;  // -100 dBFS

// Output after an input of 10 frames whose last frame is the impulse: `pattern` gives runs of
// alternating silence and sound in ms, starting with silence.
std::vector<float> response(std::initializer_list<int> pattern) {
    std::vector<float> out(10, 0.0f);
    bool loud = false;
    for (int ms : pattern) {
        for (int i = 0; i < ms; ++i)
            out.push_back(loud ? (i % 2 ? kLoud : -kLoud) : 0.0f);
        loud = !loud;
    }
    return out;
}

} // namespace

TEST(TailDetector, AutoTailEndsAfterTheLastAudibleFrame) {
    std::vector<float> input(10, 0.0f);
    input[9] = 1.0f; // the input's last sample
    struct Case {
        const char* what;
        std::vector<float> output;
        int64_t tail; // expected, in frames (ms)
    } cases[] = {
        // 100 ms of quiet after the last audible frame.
        {"immediate response", response({0, 50}), 50 + 100},
        // A 300 ms pre-delay is not the end.
        {"pre-delay longer than the quiet time", response({300, 50}), 300 + 50 + 100},
        // Echoes with 400 ms of silence between them, as a delay program gives.
        {"discrete echoes", response({120, 10, 400, 10, 400, 10}),
         120 + 10 + 400 + 10 + 400 + 10 + 100},
        // An echo 2.4 s after the last one still counts; the confirmation window is 2.5 s.
        {"late echo", response({0, 10, 2400, 10}), 10 + 2400 + 10 + 100},
        // Nothing audible follows the input: 100 ms of silence.
        {"silent response", response({}), 100},
        // Output below -90 dBFS is silence.
        {"faint response",
         [] {
             std::vector<float> o = response({0, 1});
             o.resize(5000, kQuiet);
             return o;
         }(),
         1 + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TailDetector d(kRate, -1);
        EXPECT_EQ(tailLength(d, input, c.output), c.tail);
    }
}

TEST(TailDetector, LimitsAndFixedLength) {
    // A response that never dies stops 60 s after the input.
    std::vector<float> input(1, 1.0f), output(1, 0.0f);
    output.resize(70000, kLoud);
    TailDetector endless(kRate, -1);
    EXPECT_EQ(tailLength(endless, input, output), 60000);

    // A fixed tail is exact, whatever the output does, beyond the automatic limit too; zero
    // means none.
    for (int64_t frames : {int64_t(777), int64_t(90 * kRate)}) {
        TailDetector fixed(kRate, frames);
        EXPECT_EQ(tailLength(fixed, input, output), frames);
    }
    TailDetector none(kRate, 0);
    EXPECT_TRUE(none.done());
    EXPECT_EQ(tailLength(none, input, output), 0);
}

namespace {

const PresetTarget kTarget{0x5771356B /* Wq5k */, 1, 128, 22};

void putBe32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = uint8_t(v >> 24);
    d[at + 1] = uint8_t(v >> 16);
    d[at + 2] = uint8_t(v >> 8);
    d[at + 3] = uint8_t(v);
}

void putFloat(std::vector<uint8_t>& d, size_t at, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    putBe32(d, at, bits);
}

void putProgram(std::vector<uint8_t>& d, size_t at, const char* name, float base) {
    putBe32(d, at, 0x43636E4B); // CcnK
    putBe32(d, at + 4, 136);
    putBe32(d, at + 8, 0x4678436B); // FxCk
    putBe32(d, at + 12, 1);
    putBe32(d, at + 16, 0x5771356B); // Wq5k
    putBe32(d, at + 20, 1);
    putBe32(d, at + 24, 22);
    std::memcpy(&d[at + 28], name, std::strlen(name));
    for (int p = 0; p < 22; ++p)
        putFloat(d, at + 56 + 4 * size_t(p), base + 0.01f * float(p));
}

std::vector<uint8_t> validBank() {
    std::vector<uint8_t> d(18588, 0);
    putBe32(d, 0, 0x43636E4B);
    putBe32(d, 4, 18580);
    putBe32(d, 8, 0x4678426B); // FxBk
    putBe32(d, 12, 1);
    putBe32(d, 16, 0x5771356B);
    putBe32(d, 20, 1);
    putBe32(d, 24, 128);
    for (int n = 0; n < 128; ++n) {
        const std::string name = "  Bank " + std::to_string(n + 1);
        putProgram(d, 156 + 144 * size_t(n), name.c_str(), float(n) / 256.0f);
    }
    return d;
}

} // namespace

TEST(PresetFile, BankAndProgramReadBackNamesAndValuesInMachineOrder) {
    std::vector<PresetProgram> bank;
    std::string error;
    const std::vector<uint8_t> data = validBank();
    ASSERT_TRUE(parseFxb(data.data(), data.size(), kTarget, bank, error)) << error;
    ASSERT_EQ(bank.size(), 128u);
    EXPECT_EQ(bank[40].name, "  Bank 41");
    EXPECT_FLOAT_EQ(bank[40].values[21], 40.0f / 256.0f + 0.21f);

    // Trailing bytes are ignored; zero byte-size fields are accepted.
    std::vector<uint8_t> longer = data;
    longer.resize(18600, 0xEE);
    putBe32(longer, 4, 0);
    putBe32(longer, 156 + 4, 0);
    EXPECT_TRUE(parseFxb(longer.data(), longer.size(), kTarget, bank, error)) << error;

    std::vector<uint8_t> fxp(144, 0);
    putProgram(fxp, 0, "4 Room", 0.5f);
    PresetProgram p;
    ASSERT_TRUE(parseFxp(fxp.data(), fxp.size(), kTarget, p, error)) << error;
    EXPECT_EQ(p.name, "4 Room");
    EXPECT_FLOAT_EQ(p.values[0], 0.5f);
}

TEST(PresetFile, EveryCheckRefusesTheFileWithItsReason) {
    struct Case {
        const char* what;
        size_t offset; // big-endian word to overwrite (SIZE_MAX: truncate instead)
        uint32_t value;
        const char* reason;
    } cases[] = {
        {"short file", SIZE_MAX, 18587, "too short for a bank file (18587 bytes, needs 18588)"},
        {"chunk magic", 0, 0x52494646, "not a preset file"},
        {"byte size", 4, 18000, "wrong size field (18000, expected 18580)"},
        {"program file given as bank", 8, 0x4678436B, "is a program file, not a bank"},
        {"format version", 12, 2, "format version 2"},
        {"other plug-in", 16, 0x41424344, "another plug-in (identifier \"ABCD\""},
        {"plug-in version", 20, 2, "plug-in version 2"},
        {"program count", 24, 64, "holds 64 programs"},
        {"reserved bytes", 100, 1, "reserved bytes"},
        {"program 11 magic", 156 + 144 * 10 + 8, 0x46504368, "program 11 holds opaque chunk"},
        {"program 11 name unterminated", 156 + 144 * 10 + 52, 0x41414141,
         "program 11 has a program name that runs past"},
        {"program 11 parameter count", 156 + 144 * 10 + 24, 21, "program 11 holds 21 parameters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> d = validBank();
        if (c.offset == SIZE_MAX)
            d.resize(c.value);
        else
            putBe32(d, c.offset, c.value);
        std::vector<PresetProgram> bank;
        std::string error;
        EXPECT_FALSE(parseFxb(d.data(), d.size(), kTarget, bank, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
