// The core's state: the whole bank and the current program as bytes, and back.
#include "core/reverb_core.h"
#include "core/factory_bank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <zlib.h>

namespace {

using k27::ReverbCore;

// Copies the whole FactoryBank table over the bank's records, with the size taken from the
// destination, so each test starts from the same known bank whatever the constructor loaded.
void loadFactory(ReverbCore& core) {
    std::memcpy(core.bank().records, FactoryBank, sizeof core.bank().records);
}

// A bank that differs from the factory one in names, favourites and values.
void editBank(ReverbCore& core) {
    // Starting from the factory bank means every difference from it is one of the edits that
    // follow.
    loadFactory(core);
    std::strcpy(core.bank()[9].name, "4 Renamed nine");
    std::strcpy(core.bank()[0].name, "  no longer a favourite");
    // A value with many digits, so a save that rounds or loses precision shows up in the
    // byte-for-byte bank comparison.
    core.bank()[100].values[8] = 0.123456f;
    core.bank()[127].values[0] = 1.0f;
    // The selected program and a changed parameter of it are part of the state; the round trip
    // checks both.
    core.selectProgram(41);
    core.setParameter(5, 0.5f);
}

// Compares raw bytes, so a restore must also bring back the bytes after each name's terminator,
// not just the visible text.
bool sameBank(const ProgramBank& a, const ProgramBank& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CoreState, RoundTripGivesTheSameBankProgramAndSound) {
    ReverbCore source;
    editBank(source);
    source.rebuild(44100.0f);
    const std::vector<uint8_t> blob = source.saveState();
    ASSERT_FALSE(blob.empty());

    ReverbCore copy;
    // The copy starts from the factory bank on program 0, so a restore that did nothing fails the
    // checks on the bank, the program and the parameter.
    loadFactory(copy);
    copy.rebuild(44100.0f);
    copy.selectProgram(0);
    // 0 means the blob was accepted.
    ASSERT_EQ(copy.restoreState(blob.data(), blob.size()), 0);
    EXPECT_TRUE(sameBank(copy.bank(), source.bank()));
    EXPECT_EQ(copy.currentProgram(), 41);
    EXPECT_EQ(copy.parameter(5), 0.5f);
    // Saving the restored core must give the identical blob.
    EXPECT_EQ(copy.saveState(), blob);

    // Both render the same samples from here on.
    float impulse[256] = {1.0f}, silence[256] = {};
    float a[2][256], b[2][256];
    float* outA[2] = {a[0], a[1]};
    float* outB[2] = {b[0], b[1]};
    source.selectProgram(41); // the same program change the restore made
    for (int block = 0; block < 8; ++block) {
        // Only element 0 of the impulse is 1 and the rest are zero, so block 0 excites the reverb
        // and the seven silent blocks that follow compare its tail.
        float* in[2] = {block == 0 ? impulse : silence, block == 0 ? impulse : silence};
        source.process(in, outA, 256, true);
        copy.process(in, outB, 256, true);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << block;
    }
}

// Bad blobs are refused whole: the code says why and the bank stays as it was.
TEST(CoreState, DamagedShortOrForeignBlobsChangeNothing) {
    ReverbCore source;
    editBank(source);
    const std::vector<uint8_t> good = source.saveState();

    // Rewrites the checksum after a change to the payload, so that only the content check can
    // catch it.
    auto resealed = [](std::vector<uint8_t> blob) {
        // The checksum is zlib's CRC-32 over everything after the 16-byte header, stored least
        // significant byte first at bytes 12 to 15.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), blob.data() + 16, static_cast<uInt>(blob.size() - 16)));
        for (int i = 0; i < 4; ++i)
            blob[12 + i] = static_cast<uint8_t>(crc >> (8 * i));
        return blob;
    };
    auto with = [&](size_t at, uint8_t byte) {
        std::vector<uint8_t> blob = good;
        blob[at] = byte;
        return blob;
    };
    // The payload, as the cases below read it, is a 4-byte program index at byte 16, then the
    // records, each a name of kProgramNameSize bytes followed by its float values.
    const size_t firstRecord = 16 + 4;
    const size_t firstValue = firstRecord + kProgramNameSize;
    std::vector<uint8_t> nanValue = good;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&nanValue[firstValue], &nan, 4);

    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        size_t size;
        int32_t code;
    };
    // The unresealed cases are refused by the header checks or the checksum; the resealed ones
    // carry a valid checksum and must be refused by the content checks. Byte firstValue + 3 is the
    // float's top byte when stored little-endian, and 0x40 there puts the value between 2 and 4.
    const Case cases[] = {
        {"empty", {}, 0, ReverbCore::StateTooShort},
        {"header only", good, 16, ReverbCore::StateTooShort},
        {"one byte short", good, good.size() - 1, ReverbCore::StateTooShort},
        {"another plug-in's", with(0, 'X'), good.size(), ReverbCore::StateNotOurs},
        {"a later version", with(4, 2), good.size(), ReverbCore::StateNewerVersion},
        {"version 0", with(4, 0), good.size(), ReverbCore::StateDamaged},
        {"another payload size", with(8, 1), good.size(), ReverbCore::StateDamaged},
        {"one flipped byte", with(firstValue + 1, good[firstValue + 1] ^ 0x10), good.size(),
         ReverbCore::StateDamaged},
        {"a program beyond the bank", resealed(with(16, 128)), good.size(),
         ReverbCore::StateDamaged},
        {"a name without its end", resealed(with(firstRecord + kProgramNameSize - 1, 'x')),
         good.size(), ReverbCore::StateDamaged},
        {"a value that is not a number", resealed(nanValue), good.size(), ReverbCore::StateDamaged},
        {"a value above 1", resealed(with(firstValue + 3, 0x40)), good.size(),
         ReverbCore::StateDamaged},
    };
    // Each case gets a fresh core on program 3 and a copy of its bank, so any partial write by a
    // refused restore would show.
    for (const Case& c : cases) {
        ReverbCore target;
        loadFactory(target);
        target.selectProgram(3);
        const ProgramBank before = target.bank();
        // An empty blob is passed as a null pointer with size 0.
        EXPECT_EQ(target.restoreState(c.blob.empty() ? nullptr : c.blob.data(), c.size), c.code)
            << c.what;
        EXPECT_TRUE(sameBank(target.bank(), before)) << c.what;
        EXPECT_EQ(target.currentProgram(), 3) << c.what;
    }
}

} // namespace
