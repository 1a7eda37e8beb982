// Bank and program files: the layout on disk, every check with its code, what a failed load
// leaves, the host's file selector, and saves that fail without costing the file that was there.
#include "effect_fixture.h"
#include "common/kept_file.h"
#include "../common/obey_permissions.h"
#include "presets/default_bank.h"
#include "core/factory_bank.h"
#include "presets/fx_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>

using enum k27::presets::BankLoadMode;
using enum k27::presets::BankSaveMode;
using enum k27::presets::FileChoice;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A bank is a 156-byte header followed by 128 programs of 144 bytes each: 156 + 128 × 144 = 18588.
constexpr size_t kBankSize = 18588;
// 56 bytes of record header and name, then 22 floats of 4 bytes each: 56 + 88 = 144.
constexpr size_t kProgramSize = 144;
// Program records start here. Header bytes from 28 up to 155 are left zero, and the "reserved"
// bank case shows that the loader rejects a nonzero byte 155.
constexpr size_t kBankHeader = 156;

// ---- an independent writer of the two formats (big-endian, by hand) ----

void put32(Bytes& b, size_t at, uint32_t v) {
    // The most significant byte goes first whatever the machine's own order, so 136 is written as
    // 00 00 00 88.
    b[at] = uint8_t(v >> 24);
    b[at + 1] = uint8_t(v >> 16);
    b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}
void putFloat(Bytes& b, size_t at, float f) {
    // memcpy copies the float's bit pattern as it is, so NaN, infinities and -0.0 reach the file
    // unchanged.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, at, v);
}
void putText(Bytes& b, size_t at, const char* text) {
    // Writes exactly four bytes and no terminator, so the text passed in must have at least four
    // characters.
    std::memcpy(&b[at], text, 4);
}

void writeRecord(Bytes& b, size_t at, const ProgramRecord& r) {
    // Fields in order: chunk magic, byte size, format magic, format version, plug-in id, plug-in
    // version, parameter count, the name at +28 and the 22 values at +56.
    putText(b, at, "CcnK");
    // The byte size counts what follows the first 8 bytes: 144 - 8 = 136.
    put32(b, at + 4, 136);
    putText(b, at + 8, "FxCk");
    put32(b, at + 12, 1);
    putText(b, at + 16, "Wq5k");
    put32(b, at + 20, 1);
    put32(b, at + 24, 22);
    // Copies at most 24 name bytes and no terminator. The rest of the name field, up to +56, stays
    // zero only because the callers hand in zero-filled buffers.
    std::memcpy(&b[at + 28], r.name, strnlen(r.name, 24));
    for (int p = 0; p < 22; ++p)
        putFloat(b, at + 56 + 4 * p, r.values[p]);
}

Bytes programFile(const ProgramRecord& r) {
    // The buffer is zero-filled because the loader rejects nonzero bytes past the name: bytes 24
    // and 27 of the name field are tested below.
    Bytes b(kProgramSize, 0);
    writeRecord(b, 0, r);
    return b;
}

Bytes bankFile(const ProgramBank& bank) {
    Bytes b(kBankSize, 0);
    putText(b, 0, "CcnK");
    // As with programs, the size excludes the first 8 bytes: 18588 - 8 = 18580.
    put32(b, 4, 18580);
    putText(b, 8, "FxBk");
    put32(b, 12, 1);
    putText(b, 16, "Wq5k");
    put32(b, 20, 1);
    // The program count. The loader accepts only 128, and the "program count" case with 127 fails
    // with -10306.
    put32(b, 24, 128);
    for (int n = 0; n < 128; ++n)
        writeRecord(b, kBankHeader + kProgramSize * n, bank[n]);
    return b;
}

ProgramBank factoryBank() {
    ProgramBank bank;
    // Copies the raw factory records, so every comparison against this bank is byte for byte.
    std::memcpy(bank.records, FactoryBank, sizeof bank.records);
    return bank;
}

// A bank unlike the factory's in every name and value; some programs on favourites.
ProgramBank testBank() {
    ProgramBank bank{};
    for (int n = 0; n < 128; ++n) {
        // Only programs with n % 9 == 1 get a favourite digit. For n = 10 that is '1' + 10 % 8 =
        // '3', giving "3 Test 10"; all others start with a space. snprintf keeps 23 characters
        // plus a terminator.
        std::snprintf(bank[n].name, 24, "%c Test %d", n % 9 == 1 ? char('1' + n % 8) : ' ', n);
        // (n × 22 + p + 1) / 4096 differs for every program and parameter. It runs from 1/4096 up
        // to 2816/4096 = 0.6875, so every value lies in [0, 1] and is exact in a float.
        for (int p = 0; p < 22; ++p)
            bank[n].values[p] = float(n * 22 + p + 1) / 4096.0f;
    }
    return bank;
}

Bytes readBytes(const std::string& path) {
    // A missing or unreadable file gives an empty vector, which the comparisons then report as a
    // difference.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void writeBytes(const std::string& path, const Bytes& bytes) {
    // trunc ensures that a shorter image fully replaces a longer file written by an earlier case.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string nameOf(const ProgramRecord& r) {
    // Stops at the first zero or after 24 bytes, so a name with no terminator still gives a
    // bounded string.
    return std::string(r.name, strnlen(r.name, 24));
}

// Same visible name and bit-identical values.
::testing::AssertionResult sameProgram(const ProgramRecord& a, const ProgramRecord& b) {
    if (nameOf(a) != nameOf(b))
        return ::testing::AssertionFailure()
               << "name '" << nameOf(a) << "' vs '" << nameOf(b) << "'";
    // memcmp is used rather than float ==, so -0.0 and 0.0 count as different and NaNs with equal
    // bits count as the same.
    if (std::memcmp(a.values, b.values, sizeof a.values) != 0)
        return ::testing::AssertionFailure() << "values differ for '" << nameOf(a) << "'";
    return ::testing::AssertionSuccess();
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order; sorting lets tests compare a listing with a literal
    // vector.
    std::sort(names.begin(), names.end());
    return names;
}

// ---- the fixture: an effect in a host whose file selector answers as a test says ----

enum class Answer { Path, Cancel, EmptyPath, NullPath, HostBuffer };

// One selector request as the effect filled it in. It is copied into owned strings so a test can
// inspect it after the call has returned.
struct SelectorCall {
    int32_t command, type, nbFileTypes;
    std::string title, typeName, macType, dosType, unixType, mime1, initialPath;
    bool hasReturnBuffer;
};

class PresetFiles : public k27test::EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        filesDir = configDir + "/files";
        fs::create_directories(filesDir);
        // This must come before load(). PresetFilesWithoutSelector loads without it and finds
        // hostCanFileSelect false.
        host.setCanDo("openFileSelector", 1);
        host.setFileSelector([this](VstFileSelect* s) { return select(s); });
        effect = load();
        ASSERT_NE(effect, nullptr);
        // Drops what loading produced, so each test sees only its own traces and host requests.
        traces.clear();
        host.clearRequests();
    }

    bool select(VstFileSelect* s) {
        // hasReturnBuffer is taken from the effect's structure before any answer below can replace
        // returnPath.
        SelectorCall call{s->command, s->type, s->nbFileTypes,          s->title, "", "", "", "",
                          "",         "",      s->returnPath != nullptr};
        // Only the first file type is recorded; FileSelectorRecordPerOperation expects exactly one
        // per request.
        if (s->fileTypes && s->nbFileTypes > 0) {
            call.typeName = s->fileTypes[0].name;
            call.macType = s->fileTypes[0].macType;
            call.dosType = s->fileTypes[0].dosType;
            call.unixType = s->fileTypes[0].unixType;
            call.mime1 = s->fileTypes[0].mimeType1;
        }
        if (s->initialPath) call.initialPath = s->initialPath;
        // The call is stored before answering, so cancelled and refused requests are counted too.
        calls.push_back(call);
        switch (answer) {
        case Answer::Cancel:
            return false;
        case Answer::EmptyPath:
            // Writes a bare terminator into the effect's own buffer, which this answer assumes was
            // supplied.
            s->returnPath[0] = 0;
            return true;
        case Answer::NullPath:
            // The effect gets back a success with no buffer at all.
            s->returnPath = nullptr;
            return true;
        case Answer::HostBuffer: // a host that hands back a buffer of its own
            // The effect's buffer pointer is swapped for the fixture's, whose contents
            // NoPathFromTheSelectorChangesNothing makes too long to use.
            s->returnPath = hostBuffer.data();
            return true;
        case Answer::Path:
            // A path needs its length plus one byte for the terminator. 1023 characters fit a
            // buffer of 1024; 1024 characters do not, and the selector then reports failure.
            if (chosen.size() >= size_t(s->sizeReturnPath)) return false;
            std::strcpy(s->returnPath, chosen.c_str());
            return true;
        }
        return false;
    }

    void setBank(const ProgramBank& bank) {
        // The whole bank is replaced under the effect's state lock, as other threads of the effect
        // would expect.
        auto lock = effect->lockState();
        *effect->programs = bank;
    }
    ProgramBank bank() {
        auto lock = effect->lockState();
        // Returns a copy, so later loads cannot change what a test is comparing against.
        return *effect->programs;
    }
    bool traced(const std::string& message, int32_t value) {
        // Matches only integer entries with that value; tracedText below compares the text of
        // entries of any kind.
        for (const auto& e : traces.find(message))
            if (e.kind == k27::TraceKind::Int && e.i == value) return true;
        return false;
    }
    bool tracedText(const std::string& message, const std::string& text) {
        for (const auto& e : traces.find(message))
            if (e.text == text) return true;
        return false;
    }

    vst_effect* effect = nullptr;
    std::string filesDir;
    // The path that Answer::Path hands back; tests set it before each file operation.
    std::string chosen;
    Answer answer = Answer::Path;
    // Used only by Answer::HostBuffer.
    std::vector<char> hostBuffer;
    // Every selector request since the last clear, in order.
    std::vector<SelectorCall> calls;
};

// ---- round trips ----

TEST_F(PresetFiles, BankWrittenByTheEffectHasTheLayoutAndLoadsBackIdentical) {
    const ProgramBank original = testBank();
    setBank(original);
    chosen = filesDir + "/mine.fxb";
    // SaveChosenBank asks the host's selector, which returns chosen.
    ASSERT_EQ(effect->saveFXB(SaveChosenBank), 0);
    EXPECT_EQ(readBytes(chosen), bankFile(original)); // big-endian, every field in its place
    EXPECT_TRUE(tracedText("saveFXB(): PRESET BANK FILE CREATED AT PATH", chosen));

    // Restoring the factory programs first means the load below has to change every program to
    // pass.
    ASSERT_EQ(effect->loadFXB(RestoreFactoryBank), 0); // back to the factory programs in between
    // Only the requests made by the load itself are counted below.
    host.clearRequests();
    ASSERT_EQ(effect->loadFXB(LoadChosenBank), 0);
    const ProgramBank loaded = bank();
    for (int n = 0; n < 128; ++n)
        EXPECT_TRUE(sameProgram(loaded[n], original[n])) << n;
    // A bank load selects program 0, whatever was current before.
    EXPECT_EQ(effect->getProgram(), 0);
    EXPECT_TRUE(effect->notifyHost);
    // The whole bank reaches the host as one change, with the selection of program 0.
    EXPECT_EQ(host.countRequests(audioMasterIOChanged), 1u);
    EXPECT_EQ(host.countRequests(audioMasterUpdateDisplay), 1u);
    EXPECT_TRUE(tracedText("loadFXB(): PRESET BANK FILE FOUND AT PATH", chosen));
}

TEST_F(PresetFiles, DefaultBankIsWrittenAtFirstStartAndComesBackInANewInstance) {
    // The fixture's instance found no default bank: it created the folder and the file.
    ASSERT_TRUE(fs::exists(defaultBank()));
    // At first start the default bank holds exactly the factory programs in the independent
    // layout.
    EXPECT_EQ(readBytes(defaultBank()), bankFile(factoryBank()));

    const ProgramBank original = testBank();
    setBank(original);
    ASSERT_EQ(effect->saveFXB(SaveDefaultBank), 0);

    // A second host and instance in the same process read the default bank that was just saved.
    k27::PluginHost second;
    ASSERT_TRUE(second.loadEntry(&createEffectInstance));
    auto* other = static_cast<vst_effect*>(second.effect()->object);
    // Hold the other instance's lock while reading its programs.
    auto lock = other->lockState();
    for (int n = 1; n < 128; ++n) // program 0 is selected, so it went through setParameter too
        EXPECT_TRUE(sameProgram((*other->programs)[n], original[n])) << n;
    EXPECT_TRUE(sameProgram((*other->programs)[0], original[0]));
}

TEST_F(PresetFiles, ProgramFileCarriesNoFavouriteAndLoadingKeepsTheSlot) {
    // setProgram picks slot 40, whose stored name carries favourite digit 4.
    effect->setProgram(40); // "4 Room 1 Jazz Club"
    chosen = filesDir + "/jazz.fxp";
    ASSERT_EQ(effect->saveFXP(), 0);
    ProgramRecord expected = FactoryBank[40];
    // The saved file carries the name with its two-character favourite prefix replaced by two
    // spaces.
    std::strcpy(expected.name, "  Room 1 Jazz Club");
    EXPECT_EQ(readBytes(chosen), programFile(expected));

    struct Case {
        const char* fileName;
        const char* stored;
    };
    const Case cases[] = {
        {"  Big Hall", "4 Big Hall"},
        {"7 Big Hall", "4 Big Hall"}, // another instance's favourite does not come along
        {"Big Hall", "4 Big Hall"},   // written elsewhere, without the prefix: no letter lost
        {"", "4 unnamed 41"},
    };
    // Each case writes a program file into slot 40. The stored name always takes the slot's own
    // prefix "4 ", and an empty name becomes "unnamed 41", numbered from one.
    for (const Case& c : cases) {
        ProgramRecord incoming{};
        std::strcpy(incoming.name, c.fileName);
        for (int p = 0; p < 22; ++p)
            incoming.values[p] = 0.01f * float(p + 1);
        writeBytes(chosen, programFile(incoming));
        host.clearRequests();
        ASSERT_EQ(effect->loadFXP(), 0) << c.fileName;
        // One change for the host, announced once.
        EXPECT_EQ(host.countRequests(audioMasterIOChanged), 1u);
        EXPECT_EQ(host.countRequests(audioMasterUpdateDisplay), 1u);
        EXPECT_TRUE(effect->notifyHost);
        ProgramRecord want = incoming;
        std::strcpy(want.name, c.stored);
        EXPECT_TRUE(sameProgram(bank()[40], want)) << c.fileName;
        EXPECT_EQ(effect->getProgram(), 40);
        // The last parameter is 0.01 × 22 = 0.22, which shows the loaded values are applied to the
        // current program.
        EXPECT_FLOAT_EQ(effect->getParameter(21), 0.22f);
    }
}

// ---- what a bank file may be, and what each defect gets ----

TEST_F(PresetFiles, BankChecksInOrderWithTheirCodesAndWhatTheyLeave) {
    const ProgramBank incoming = testBank();
    const Bytes valid = bankFile(incoming);
    // The offset of program 10's record: 156 + 10 × 144 = 1596.
    const size_t p10 = kBankHeader + 10 * kProgramSize;
    // Builds a change that writes one big-endian word, so each case names only an offset and a
    // value.
    auto set32 = [](size_t at, uint32_t v) { return [=](Bytes& b) { put32(b, at, v); }; };

    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        int32_t result;
        const char* trace;
        int32_t code;
        int taken; // programs taken over from the file
    };
    // Longer files and zero byte-size fields are accepted. Shorter files get -2 with the file size
    // traced. A defect in the header gets -3 with a code from -10300 to -10307; one in a program
    // gets -10308 to -10315.
    const Case cases[] = {
        {"12 bytes more", [](Bytes& b) { b.resize(18600, 0xAB); }, 0, nullptr, 0, 128},
        {"10 MB", [](Bytes& b) { b.resize(10u << 20, 0xCD); }, 0, nullptr, 0, 128},
        {"byte sizes 0",
         [](Bytes& b) {
             put32(b, 4, 0);
             for (int n = 0; n < 128; ++n)
                 put32(b, kBankHeader + kProgramSize * n + 4, 0);
         },
         0, nullptr, 0, 128},
        {"18587 bytes", [](Bytes& b) { b.resize(18587); }, -2,
         "loadFXB(): preset bank file SIZE invalid", 18587, 0},
        {"1 byte", [](Bytes& b) { b.resize(1); }, -2, "loadFXB(): preset bank file SIZE invalid", 1,
         0},
        {"empty", [](Bytes& b) { b.clear(); }, -2, "loadFXB(): preset bank file SIZE invalid", 0,
         0},
        {"chunk magic", [](Bytes& b) { b[0] = 'c'; }, -3, "loadFXB(): preset bank data invalid",
         -10300, 0},
        {"byte size", set32(4, 18581), -3, "loadFXB(): preset bank data invalid", -10301, 0},
        {"bank magic", [](Bytes& b) { putText(b, 8, "FxCk"); }, -3,
         "loadFXB(): preset bank data invalid", -10302, 0},
        {"format version", set32(12, 2), -3, "loadFXB(): preset bank data invalid", -10303, 0},
        {"another plug-in", [](Bytes& b) { putText(b, 16, "Wq5K"); }, -3,
         "loadFXB(): preset bank data invalid", -10304, 0},
        {"plug-in version", set32(20, 2), -3, "loadFXB(): preset bank data invalid", -10305, 0},
        {"program count", set32(24, 127), -3, "loadFXB(): preset bank data invalid", -10306, 0},
        {"reserved", [](Bytes& b) { b[155] = 1; }, -3, "loadFXB(): preset bank data invalid",
         -10307, 0},
        {"program 10 chunk magic", [&](Bytes& b) { b[p10] = 'X'; }, -3,
         "loadFXB(): preset bank data invalid", -10308, 10},
        {"program 10 byte size", set32(p10 + 4, 140), -3, "loadFXB(): preset bank data invalid",
         -10309, 10},
        {"program 10 format magic", [&](Bytes& b) { putText(b, p10 + 8, "FxBk"); }, -3,
         "loadFXB(): preset bank data invalid", -10310, 10},
        {"program 10 version", set32(p10 + 12, 0), -3, "loadFXB(): preset bank data invalid",
         -10311, 10},
        {"program 10 plug-in", set32(p10 + 16, 0), -3, "loadFXB(): preset bank data invalid",
         -10312, 10},
        {"program 10 plug-in version", set32(p10 + 20, 3), -3,
         "loadFXB(): preset bank data invalid", -10313, 10},
        {"program 10 name byte 27", [&](Bytes& b) { b[p10 + 28 + 27] = 'x'; }, -3,
         "loadFXB(): preset bank data invalid", -10314, 10},
        {"program 10 parameter count", set32(p10 + 24, 21), -3,
         "loadFXB(): preset bank data invalid", -10315, 10},
        {"program 10 name and count", // the name is checked before the count
         [&](Bytes& b) {
             b[p10 + 28 + 24] = 'x';
             put32(b, p10 + 24, 23);
         },
         -3, "loadFXB(): preset bank data invalid", -10314, 10},
        {"program 0 broken", [](Bytes& b) { put32(b, kBankHeader + 12, 7); }, -3,
         "loadFXB(): preset bank data invalid", -10311, 0},
    };

    chosen = filesDir + "/case.fxb";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the factory bank with program 5 selected, so each case's result
        // is measured against a known state.
        ASSERT_EQ(effect->loadFXB(RestoreFactoryBank), 0);
        effect->setProgram(5);
        traces.clear();
        Bytes bytes = valid;
        c.change(bytes);
        writeBytes(chosen, bytes);

        EXPECT_EQ(effect->loadFXB(LoadChosenBank), c.result);
        if (c.trace) {
            EXPECT_TRUE(traced(c.trace, c.code)) << c.trace << " " << c.code;
        }
        const ProgramBank now = bank();
        for (int n = 0; n < 128; ++n)
            EXPECT_TRUE(sameProgram(now[n], n < c.taken ? incoming[n] : FactoryBank[n])) << n;
        // The last program applied stays current; nothing applied, nothing changes.
        const int current = c.taken == 128 ? 0 : c.taken > 0 ? c.taken - 1 : 5;
        EXPECT_EQ(effect->getProgram(), current);
        // notifyHost is checked after every outcome, failures included.
        EXPECT_TRUE(effect->notifyHost);
    }
}

TEST_F(PresetFiles, MissingFileGivesMinusOneWithItsPath) {
    chosen = filesDir + "/absent.fxb";
    // A missing file gives -1, and the trace names the path that was tried.
    EXPECT_EQ(effect->loadFXB(LoadChosenBank), -1);
    EXPECT_TRUE(tracedText("loadFXB(): NO PRESET BANK FILE AT PATH", chosen));
    chosen = filesDir + "/absent.fxp";
    EXPECT_EQ(effect->loadFXP(), -1);
    EXPECT_TRUE(tracedText("loadFXP(): NO PRESET FILE AT PATH", chosen));
    EXPECT_TRUE(effect->notifyHost);
}

TEST_F(PresetFiles, OddNamesAndValuesFromOtherWriters) {
    ProgramBank incoming = testBank();
    const float inf = std::numeric_limits<float>::infinity();
    const float raw[] = {std::nanf(""), inf, -inf, 1e30f, -5.0f, 1.0000001f, -0.0f, 0.5f};
    // Clipping maps each raw value into [0, 1]. NaN, -inf and -5 become 0; inf, 1e30 and 1.0000001
    // become 1; -0.0 compares equal to 0; 0.5 stays.
    const float clipped[] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.5f};
    // Program 0 is the one applied after the load; program 3 stays only in the store until the
    // second instance selects it.
    for (int n : {0, 3})
        for (int p = 0; p < 8; ++p)
            incoming[n].values[p] = raw[p];
    Bytes bytes = bankFile(incoming);
    // Program 1: 24 name bytes without a terminator; program 2: control and 8-bit bytes.
    std::memset(&bytes[kBankHeader + kProgramSize + 28], 'A', 24);
    const char odd[] = "\x01\x7f\xe9t\xe9\t";
    // sizeof odd includes the closing zero, so the name ends there, and its bytes are expected
    // back unchanged after the two-space prefix.
    std::memcpy(&bytes[kBankHeader + 2 * kProgramSize + 28], odd, sizeof odd);
    chosen = filesDir + "/odd.fxb";
    writeBytes(chosen, bytes);

    ASSERT_EQ(effect->loadFXB(LoadChosenBank), 0);
    const ProgramBank now = bank();
    EXPECT_EQ(nameOf(now[1]), "  " + std::string(21, 'A'));
    EXPECT_EQ(nameOf(now[2]), std::string("  ") + odd);
    for (int n : {0, 3})
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(now[n].values[p], clipped[p]) << n << " " << p;
    for (int p = 0; p < 8; ++p) {
        // Program 0 was selected by the load, so its clipped values reach both getParameter and
        // the engine.
        EXPECT_EQ(effect->getParameter(p), clipped[p]);
        EXPECT_EQ(k27test::heardEngine(effect).params[p].normalized, clipped[p]);
    }
    // The clip goes through setParameter, which traces it.
    EXPECT_FALSE(traces.find("setParameter() value clip to 1.f").empty());

    // Read silently at start-up, raw values wait in the store; selecting the program clips them.
    writeBytes(defaultBank(), bytes);
    k27::PluginHost second;
    ASSERT_TRUE(second.loadEntry(&createEffectInstance));
    auto* other = static_cast<vst_effect*>(second.effect()->object);
    // Selecting program 3 in the new instance applies the raw values from the store, clipped the
    // same way.
    other->setProgram(3);
    for (int p = 0; p < 8; ++p) {
        EXPECT_EQ(other->getParameter(p), clipped[p]);
        EXPECT_EQ(k27test::heardEngine(other).params[p].normalized, clipped[p]);
    }
}

TEST_F(PresetFiles, ProgramChecksWithTheirCodes) {
    ProgramRecord incoming{};
    // A space prefix, so a loaded copy compares equal to incoming in slot 7.
    std::strcpy(incoming.name, "  Elsewhere");
    const Bytes valid = programFile(incoming);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
        int32_t result;
        const char* trace;
        int32_t code;
    };
    const Case cases[] = {
        {"143 bytes", [](Bytes& b) { b.resize(143); }, -2, "loadFXP(): preset file SIZE invalid",
         143},
        {"empty", [](Bytes& b) { b.clear(); }, -2, "loadFXP(): preset file SIZE invalid", 0},
        {"chunk magic", [](Bytes& b) { b[3] = 'k'; }, -3, "loadFXP(): preset data invalid", -10308},
        {"byte size", [](Bytes& b) { put32(b, 4, 18580); }, -3, "loadFXP(): preset data invalid",
         -10309},
        {"format magic", [](Bytes& b) { putText(b, 8, "FxBk"); }, -3,
         "loadFXP(): preset data invalid", -10310},
        {"format version", [](Bytes& b) { put32(b, 12, 0); }, -3, "loadFXP(): preset data invalid",
         -10311},
        {"plug-in", [](Bytes& b) { putText(b, 16, "Abcd"); }, -3, "loadFXP(): preset data invalid",
         -10312},
        {"plug-in version", [](Bytes& b) { put32(b, 20, 0); }, -3, "loadFXP(): preset data invalid",
         -10313},
        {"name byte 24", [](Bytes& b) { b[28 + 24] = ' '; }, -3, "loadFXP(): preset data invalid",
         -10314},
        {"parameter count", [](Bytes& b) { put32(b, 24, 0); }, -3, "loadFXP(): preset data invalid",
         -10315},
        {"byte size 0, longer file",
         [](Bytes& b) {
             put32(b, 4, 0);
             b.resize(200, 0xFF);
         },
         0, nullptr, 0},
    };
    chosen = filesDir + "/case.fxp";
    effect->setProgram(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Slot 7 is read again before each case, because an accepted load changes it.
        const ProgramRecord before = bank()[7];
        traces.clear();
        Bytes bytes = valid;
        c.change(bytes);
        writeBytes(chosen, bytes);
        EXPECT_EQ(effect->loadFXP(), c.result);
        if (c.trace) {
            EXPECT_TRUE(traced(c.trace, c.code));
        }
        // A rejected file leaves slot 7 as it was, and no case ever touches slot 8.
        EXPECT_TRUE(sameProgram(bank()[7], c.result == 0 ? incoming : before));
        EXPECT_TRUE(sameProgram(bank()[8], FactoryBank[8]));
    }
}

// ---- the host's file selector ----

TEST_F(PresetFiles, FileSelectorRecordPerOperation) {
    chosen = filesDir + "/any";
    struct Case {
        const char* what;
        std::function<int32_t()> run;
        int32_t command;
        const char* title;
        const char* typeName;
        const char* macType;
        const char* dosType;
    };
    // Saves send command 1, loads command 0. Banks and programs differ only in title, type name,
    // Mac type and extension.
    const Case cases[] = {
        {"save bank", [&] { return effect->saveFXB(SaveChosenBank); }, 1,
         "Save Preset Bank To File", "Effect Bank File", "AFxB", "fxb"},
        {"load bank", [&] { return effect->loadFXB(LoadChosenBank); }, 0,
         "Load Preset Bank From File", "Effect Bank File", "AFxB", "fxb"},
        {"save program", [&] { return effect->saveFXP(); }, 1, "Save Preset To File",
         "Effect Program File", "AFxP", "fxp"},
        {"load program", [&] { return effect->loadFXP(); }, 0, "Load Preset From File",
         "Effect Program File", "AFxP", "fxp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        // The return value is not checked; only the single selector request matters here.
        c.run();
        ASSERT_EQ(calls.size(), 1u);
        const SelectorCall& s = calls[0];
        EXPECT_EQ(s.command, c.command);
        EXPECT_EQ(s.type, 0);
        EXPECT_EQ(s.nbFileTypes, 1);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.typeName, c.typeName);
        EXPECT_EQ(s.macType, c.macType);
        EXPECT_EQ(s.dosType, c.dosType);
        EXPECT_EQ(s.unixType, "");
        EXPECT_EQ(s.mime1, "");
        EXPECT_EQ(s.initialPath, "");
        EXPECT_TRUE(s.hasReturnBuffer);
    }
    char* none = nullptr;
    // getUserPath with a null path parameter gives -1 without asking the host.
    EXPECT_EQ(effect->getUserPath(none, ChooseBankToSave), -1);
    EXPECT_FALSE(traces.find("getUserPath(): NULL PATH PARAM").empty());
}

TEST_F(PresetFiles, NoPathFromTheSelectorChangesNothing) {
    const ProgramBank before = bank();
    const std::vector<std::string> filesBefore = filesIn(filesDir);
    // 1499 'p' characters and a terminator: longer than the effect's buffer can take.
    hostBuffer.assign(1500, 'p'); // a host buffer holding a path too long to use
    hostBuffer.back() = 0;
    // Every answer that yields no usable path gives -2 for each of the four operations.
    for (Answer a : {Answer::Cancel, Answer::EmptyPath, Answer::NullPath, Answer::HostBuffer}) {
        answer = a;
        SCOPED_TRACE(int(a));
        EXPECT_EQ(effect->saveFXB(SaveChosenBank), -2);
        EXPECT_EQ(effect->loadFXB(LoadChosenBank), -2);
        EXPECT_TRUE(effect->notifyHost);
        EXPECT_EQ(effect->saveFXP(), -2);
        EXPECT_EQ(effect->loadFXP(), -2);
    }
    for (int n = 0; n < 128; ++n)
        EXPECT_TRUE(sameProgram(bank()[n], before[n]));
    // No file is created, and the bank in memory stays as it was.
    EXPECT_EQ(filesIn(filesDir), filesBefore);
    EXPECT_FALSE(traces.find("getUserPath(): USER CANCELLED <or> openFileSelector NIL").empty());
    // The host's own buffer goes back to it.
    EXPECT_EQ(host.countRequests(audioMasterCloseFileSelector), 4u);
}

TEST_F(PresetFiles, LongestPathThatFitsWorks) {
    // Nested folders so that the whole path is exactly 1023 characters.
    std::string path = filesDir;
    // Adds 151-character segments until the path reaches at least 823 characters. That leaves a
    // final file name of between 48 and 199 characters, each under the usual 255-byte limit for
    // one name.
    while (path.size() < 1023 - 200)
        path += "/" + std::string(150, 'd');
    fs::create_directories(path);
    // The last component fills the path to exactly 1023 characters, after one character for the
    // slash.
    path += "/" + std::string(1023 - path.size() - 1, 'f');
    ASSERT_EQ(path.size(), 1023u);
    chosen = path;
    setBank(testBank());
    ASSERT_EQ(effect->saveFXB(SaveChosenBank), 0);
    ASSERT_EQ(effect->loadFXB(RestoreFactoryBank), 0);
    ASSERT_EQ(effect->loadFXB(LoadChosenBank), 0);
    // Program 77 shows the bank went through the longest path both ways.
    EXPECT_TRUE(sameProgram(bank()[77], testBank()[77]));
}

class PresetFilesWithoutSelector : public k27test::EffectTest {};

TEST_F(PresetFilesWithoutSelector, UserFileOperationsRefuseWithoutTouchingFiles) {
    bool asked = false;
    // Records whether the selector is ever asked. The expectation below shows it never is.
    host.setFileSelector([&](VstFileSelect*) { return asked = true; });
    vst_effect* effect = load(); // the host does not answer "openFileSelector"
    ASSERT_NE(effect, nullptr);
    ASSERT_FALSE(effect->hostCanFileSelect);
    // The default bank's modification time is taken before the refused calls and checked unchanged
    // after them.
    const auto before = fs::last_write_time(defaultBank());
    EXPECT_EQ(effect->saveFXB(SaveChosenBank), -3);
    EXPECT_EQ(effect->loadFXB(LoadChosenBank), -3);
    EXPECT_TRUE(effect->notifyHost);
    EXPECT_EQ(effect->saveFXP(), -3);
    EXPECT_EQ(effect->loadFXP(), -3);
    EXPECT_FALSE(asked);
    EXPECT_EQ(host.countRequests(audioMasterOpenFileSelector), 0u);
    // One trace for each of the four refused operations.
    EXPECT_EQ(traces.find("getUserPath(): HOST CAN NOT DO openFileSelector").size(), 4u);
    EXPECT_EQ(fs::last_write_time(defaultBank()), before);
    // The default bank and the factory restore stay available.
    EXPECT_EQ(effect->saveFXB(SaveDefaultBank), 0);
    EXPECT_EQ(effect->loadFXB(LoadDefaultBank), 0);
    EXPECT_EQ(effect->loadFXB(RestoreFactoryBank), 0);
}

// ---- saves that fail ----

// Caps the size of any file this process writes, as a full disk or a quota would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The previous limit is saved first, so the destructor can put it back.
        getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ would end the process when a write passes the limit. Ignored, the write fails
        // with an error instead, which is what the effect has to handle.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered, which lets the destructor raise it back to the saved
        // value.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // Restores the limit before the signal handler, the reverse of the constructor's order.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(PresetFiles, FailedSaveKeepsTheFileThatWasThere) {
    const std::string bankPath = filesDir + "/kept.fxb";
    const std::string programPath = filesDir + "/kept.fxp";
    // Old contents of the right lengths, filled with a byte that no valid file here has.
    const Bytes oldBank(kBankSize, 0x5A), oldProgram(kProgramSize, 0x5A);
    writeBytes(bankPath, oldBank);
    writeBytes(programPath, oldProgram);
    {
        // 4096 is below the bank's 18588 bytes, so the write must fail partway.
        FileSizeLimit limit(4096);
        chosen = bankPath;
        EXPECT_EQ(effect->saveFXB(SaveChosenBank), -10701);
        // The trace carries 4096, the number that also set the limit.
        EXPECT_TRUE(traced("saveFXB(): preset bank file size WRITE invalid", 4096));
    }
    {
        // 100 is below the program file's 144 bytes.
        FileSizeLimit limit(100);
        chosen = programPath;
        EXPECT_EQ(effect->saveFXP(), -10701);
        EXPECT_TRUE(traced("saveFXP(): file preset size WRITE invalid", 100));
    }
    EXPECT_EQ(readBytes(bankPath), oldBank);
    EXPECT_EQ(readBytes(programPath), oldProgram);
    // The failed saves leave no extra file behind in the folder.
    EXPECT_EQ(filesIn(filesDir), (std::vector<std::string>{"kept.fxb", "kept.fxp"}));

    // Once the disk has room again, the same saves replace the files completely.
    chosen = bankPath;
    EXPECT_EQ(effect->saveFXB(SaveChosenBank), 0);
    // Now unlimited, the same path is fully replaced by the factory bank.
    EXPECT_EQ(readBytes(bankPath), bankFile(factoryBank()));
}

TEST_F(PresetFiles, SavingThroughALinkReplacesTheLinkedFileAndKeepsTheLink) {
    fs::create_directories(filesDir + "/real");
    writeBytes(filesDir + "/real/bank.fxb", Bytes{1});
    fs::create_symlink(filesDir + "/real/bank.fxb", filesDir + "/link.fxb");
    chosen = filesDir + "/link.fxb";
    // The link target holds a single byte before the save.
    ASSERT_EQ(effect->saveFXB(SaveChosenBank), 0);
    EXPECT_TRUE(fs::is_symlink(filesDir + "/link.fxb"));
    EXPECT_EQ(readBytes(filesDir + "/real/bank.fxb"), bankFile(factoryBank()));
    // The link stays a link; the linked file gets the bank, and nothing else appears beside it.
    EXPECT_EQ(filesIn(filesDir + "/real"), std::vector<std::string>{"bank.fxb"});
}

TEST_F(PresetFiles, TargetsThatCannotBeCreated) {
    writeBytes(filesDir + "/plain", Bytes{1, 2, 3});
    fs::create_directories(filesDir + "/folder.fxb");
    struct Case {
        const char* what;
        std::string path;
    };
    // A missing parent folder, a parent that is a plain file, and a target that is itself a
    // folder.
    const Case cases[] = {
        {"missing folder", filesDir + "/missing/x.fxb"},
        {"folder is a file", filesDir + "/plain/x.fxb"},
        {"target is a folder", filesDir + "/folder.fxb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chosen = c.path;
        traces.clear();
        // Each case gives -10700 for both saves, and the trace names the path tried.
        EXPECT_EQ(effect->saveFXB(SaveChosenBank), -10700);
        EXPECT_TRUE(tracedText("saveFXB(): COULD NOT CREATE PRESET BANK FILE AT PATH", c.path));
        EXPECT_EQ(effect->saveFXP(), -10700);
        EXPECT_TRUE(tracedText("saveFXP(): COULD NOT CREATE PRESET FILE AT PATH", c.path));
    }
    // Neither save creates anything, and the existing folder and file keep their contents.
    EXPECT_EQ(filesIn(filesDir), (std::vector<std::string>{"folder.fxb", "plain"}));
    EXPECT_TRUE(fs::is_directory(filesDir + "/folder.fxb"));
    EXPECT_EQ(readBytes(filesDir + "/plain"), (Bytes{1, 2, 3}));
}

TEST_F(PresetFiles, DefaultBankPathThatIsAFolder) {
    fs::remove(defaultBank());
    // A folder is put at the default bank's path so that no file can be written there.
    fs::create_directories(defaultBank());
    // saveFXB(SaveFactoryAsDefaultBank) brings the factory programs back in memory even though the
    // file stays out.
    setBank(testBank());
    // The save fails with -10700, yet the factory programs are still loaded into memory.
    EXPECT_EQ(effect->saveFXB(SaveFactoryAsDefaultBank), -10700);
    for (int n = 0; n < 128; ++n)
        EXPECT_TRUE(sameProgram(bank()[n], FactoryBank[n])) << n;

    // A new instance carries on with the factory programs.
    traces.clear();
    k27::PluginHost second;
    ASSERT_TRUE(second.loadEntry(&createEffectInstance));
    auto* other = static_cast<vst_effect*>(second.effect()->object);
    // The new instance's start-up default-bank load reports -1.
    EXPECT_TRUE(traced("loadFXB(0) PROBLEM", -1));
    EXPECT_TRUE(tracedText("loadFXB(0): DEFAULT BANK IS NOT A FILE, LEFT AS IT IS", defaultBank()));
    auto lock = other->lockState();
    for (int n = 0; n < 128; ++n)
        EXPECT_TRUE(sameProgram((*other->programs)[n], FactoryBank[n])) << n;
    EXPECT_TRUE(fs::is_directory(defaultBank()));
    // The folder holds only the default bank entry; no damaged copy is kept for something that is
    // not a file.
    EXPECT_EQ(filesIn(configDir + "/K27"), std::vector<std::string>{"K27_def.fxb"});
}

// ---- the default bank at start: damaged, not a file, read-only ----

std::vector<std::string> keptFilesIn(const std::string& dir) {
    std::vector<std::string> kept;
    for (const std::string& name : filesIn(dir))
        if (name.rfind("K27_def.fxb.damaged-", 0) == 0) kept.push_back(dir + "/" + name);
    return kept;
}

// A new instance, as the next start of any host makes it.
struct Started {
    k27::PluginHost host;
    vst_effect* effect = nullptr;
    Started() {
        // effect stays null when loading fails; callers check it before use.
        if (host.loadEntry(&createEffectInstance))
            effect = static_cast<vst_effect*>(host.effect()->object);
    }
    std::string keptBank() {
        char path[1024] = {};
        // Asks the effect, through a vendor-specific request, for the path of the bank it kept,
        // written into a 1024-byte buffer.
        const intptr_t kept =
            host.dispatch(effVendorSpecific, k27::presets::kKeptBankRequest, sizeof path, path);
        // A result of 1 means a path was written; anything else reads as no kept bank.
        return kept == 1 ? std::string(path) : std::string();
    }
};

TEST_F(PresetFiles, DamagedDefaultBankIsKeptAndItsIntactProgramsSurvive) {
    const ProgramBank user = testBank();
    const size_t last = kBankHeader + 127 * kProgramSize;
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        int kept; // programs that survive
    };
    const Case cases[] = {
        {"one wrong byte in program 128", [&](Bytes& b) { b[last + 9] ^= 0x20; }, 127},
        {"cut inside program 101",
         [](Bytes& b) { b.resize(kBankHeader + 100 * kProgramSize + 50); }, 100},
        {"cut after program 128's name", [&](Bytes& b) { b.resize(last + 60); }, 127},
        {"cut inside the header", [](Bytes& b) { b.resize(100); }, 0},
        {"empty", [](Bytes& b) { b.clear(); }, 0},
        {"another plug-in's bank", [](Bytes& b) { putText(b, 16, "Abcd"); }, 0},
    };
    const std::string folder = configDir + "/K27";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept files from earlier cases are removed, so each case expects exactly one.
        for (const std::string& old : keptFilesIn(folder))
            fs::remove(old);
        Bytes damaged = bankFile(user);
        c.damage(damaged);
        writeBytes(defaultBank(), damaged);
        traces.clear();

        Started next;
        ASSERT_NE(next.effect, nullptr);
        // The damaged file is kept as it was, beside the new bank.
        const std::vector<std::string> kept = keptFilesIn(folder);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readBytes(kept[0]), damaged);
        EXPECT_TRUE(tracedText("loadFXB(0): DAMAGED DEFAULT BANK KEPT AT PATH", kept[0]));
        // The vendor request reports the same path that is found on disk.
        EXPECT_EQ(next.keptBank(), kept[0]);
        // Every program the file still held, the factory's for the rest, in memory and on disk.
        ProgramBank expected = factoryBank();
        for (int n = 0; n < c.kept; ++n)
            expected[n] = user[n];
        {
            auto lock = next.effect->lockState();
            for (int n = 0; n < 128; ++n)
                EXPECT_TRUE(sameProgram((*next.effect->programs)[n], expected[n])) << n;
        }
        // The repaired bank is also written back as the default bank, in the same layout.
        EXPECT_EQ(readBytes(defaultBank()), bankFile(expected));

        // The start after that finds a sound bank: nothing more is kept.
        Started again;
        EXPECT_EQ(again.keptBank(), "");
        EXPECT_EQ(keptFilesIn(folder).size(), 1u);
    }
}

TEST_F(PresetFiles, KeptBankNeverReplacesAnEarlierOne) {
    // Earlier kept files under every name this start could choose for its second; the new one
    // takes a further number.
    const std::string folder = configDir + "/K27";
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> earlier;
    // One earlier kept name for every second from just before now to 30 seconds after, each
    // holding a single byte.
    for (std::time_t t = now - 1; t <= now + 30; ++t) {
        earlier.push_back(k27::keptFileName(defaultBank(), t, 0));
        writeBytes(earlier.back(), Bytes{7});
    }
    Bytes damaged = bankFile(testBank());
    // One wrong letter in program 1's chunk magic damages the bank.
    damaged[kBankHeader + 3] = 'x';
    writeBytes(defaultBank(), damaged);

    Started next;
    const std::string kept = next.keptBank();
    ASSERT_NE(kept, "");
    // The new name is none of the earlier ones, and all the earlier files keep their single byte.
    EXPECT_EQ(std::count(earlier.begin(), earlier.end(), kept), 0);
    EXPECT_EQ(readBytes(kept), damaged);
    for (const std::string& e : earlier)
        EXPECT_EQ(readBytes(e), Bytes{7}) << e;
}

TEST_F(PresetFiles, DefaultBankThatIsNotAFileIsNeitherReadNorReplaced) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        mode_t type;
    };
    const Case cases[] = {
        {"FIFO without a writer",
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, S_IFIFO},
        {"link to /dev/null", [](const std::string& p) { fs::create_symlink("/dev/null", p); },
         S_IFCHR},
        {"folder", [](const std::string& p) { fs::create_directories(p); }, S_IFDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(defaultBank());
        c.make(defaultBank());
        traces.clear();
        // Returning at all shows nothing waits for a writer.
        Started next; // returns: nothing waits for a writer
        ASSERT_NE(next.effect, nullptr);
        EXPECT_TRUE(
            tracedText("loadFXB(0): DEFAULT BANK IS NOT A FILE, LEFT AS IT IS", defaultBank()));
        {
            auto lock = next.effect->lockState();
            for (int n = 0; n < 128; ++n)
                EXPECT_TRUE(sameProgram((*next.effect->programs)[n], FactoryBank[n])) << n;
        }
        struct stat st;
        ASSERT_EQ(stat(defaultBank().c_str(), &st), 0);
        // The entry keeps its kind, so the effect neither removed nor replaced it.
        EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        EXPECT_EQ(filesIn(configDir + "/K27"), std::vector<std::string>{"K27_def.fxb"});
        // Nothing is kept, because the entry was never read as a bank.
        EXPECT_EQ(next.keptBank(), "");
    }
}

TEST_F(PresetFiles, WriteProtectedFilesLoad) {
    setBank(testBank());
    chosen = filesDir + "/mine.fxb";
    ASSERT_EQ(effect->saveFXB(SaveChosenBank), 0);
    effect->setProgram(3);
    chosen = filesDir + "/mine.fxp";
    ASSERT_EQ(effect->saveFXP(), 0);
    ASSERT_EQ(effect->loadFXB(RestoreFactoryBank), 0);
    for (const char* name : {"/mine.fxb", "/mine.fxp"})
        fs::permissions(filesDir + name, fs::perms::owner_read | fs::perms::group_read);
    fs::permissions(defaultBank(), fs::perms::owner_read);
    const ProgramBank user = testBank();
    // The lambda returns whether any expectation inside it failed.
    EXPECT_TRUE(k27test::inChildObeyingPermissions([&] {
        chosen = filesDir + "/mine.fxb";
        EXPECT_EQ(effect->loadFXB(LoadChosenBank), 0);
        EXPECT_TRUE(sameProgram(bank()[77], user[77]));
        effect->setProgram(9);
        chosen = filesDir + "/mine.fxp";
        EXPECT_EQ(effect->loadFXP(), 0);
        // Only values are compared, because slot 9 keeps its own favourite prefix in the name.
        EXPECT_EQ(std::memcmp(bank()[9].values, user[3].values, sizeof user[3].values), 0);
        // The read-only default bank also loads.
        EXPECT_EQ(effect->loadFXB(LoadDefaultBank), 0);
        return !::testing::Test::HasFailure();
    }));
}

// ---- saves and what is at the target ----

TEST_F(PresetFiles, SavingRespectsWhatIsAtTheTarget) {
    const Bytes expected = bankFile(factoryBank());
    const std::string other = filesDir + "/elsewhere";
    fs::create_directories(other);
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make; // creates what is at the target
        int32_t result;
        // what the target holds afterwards, checked by the case
        std::function<void(const std::string&)> check;
        bool obeyPermissions = false;
        const char* skip = nullptr;
    };
    // Shared by the two FIFO-with-reader lambdas: make opens the reader and check reads from it
    // and closes it.
    int reader = -1;
    const Case cases[] = {
        {"nothing", [](const std::string&) {}, 0,
         [&](const std::string& p) { EXPECT_EQ(readBytes(p), expected); }},
        {"regular file, replaced", [](const std::string& p) { writeBytes(p, Bytes(10, 1)); }, 0,
         [&](const std::string& p) { EXPECT_EQ(readBytes(p), expected); }},
        {"link to a file elsewhere",
         [&](const std::string& p) {
             writeBytes(other + "/real.fxb", Bytes{1});
             fs::create_symlink(other + "/real.fxb", p);
         },
         0,
         [&](const std::string& p) {
             EXPECT_TRUE(fs::is_symlink(p));
             EXPECT_EQ(readBytes(other + "/real.fxb"), expected);
             EXPECT_EQ(filesIn(other), std::vector<std::string>{"real.fxb"});
         }},
        {"FIFO with a reader",
         [&](const std::string& p) {
             ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
             // O_NONBLOCK lets the open return with no writer yet, so the effect's save can find a
             // reader waiting.
             reader = open(p.c_str(), O_RDONLY | O_NONBLOCK);
         },
         0,
         [&](const std::string& p) {
             EXPECT_TRUE(fs::is_fifo(p));
             // One byte more than the bank is asked for, so the read's count shows that exactly
             // the bank arrived.
             Bytes got(expected.size() + 1);
             EXPECT_EQ(read(reader, got.data(), got.size()), ssize_t(expected.size()));
             got.resize(expected.size());
             EXPECT_EQ(got, expected);
             close(reader);
         }},
        {"FIFO without a reader",
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, -10700,
         [](const std::string& p) { EXPECT_TRUE(fs::is_fifo(p)); }},
        {"link to /dev/null", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, 0,
         [](const std::string& p) {
             EXPECT_TRUE(fs::is_symlink(p));
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
         },
         false, root ? nullptr : "writing to /dev/null through a link needs root to show harm"},
        {"socket",
         [](const std::string& p) {
             const int s = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             // Closing the socket leaves its file in place as the target.
             close(s);
         },
         -10700, [](const std::string& p) { EXPECT_TRUE(fs::is_socket(p)); }},
        {"writable file in a read-only folder",
         [&](const std::string& p) {
             // 20000 bytes, longer than a bank, so the check shows the file is cut to the bank's
             // 18588 bytes.
             writeBytes(p, Bytes(20000, 9));
             // No new file can be made in the folder, so the existing file has to be written in
             // place.
             fs::permissions(fs::path(p).parent_path(),
                             fs::perms::owner_read | fs::perms::owner_exec);
         },
         0,
         [&](const std::string& p) {
             EXPECT_EQ(readBytes(p), expected); // cut to the bank's length
             EXPECT_EQ(filesIn(fs::path(p).parent_path()), std::vector<std::string>{"target"});
         },
         true},
        {"write-protected file",
         [](const std::string& p) {
             writeBytes(p, Bytes{5});
             fs::permissions(p, fs::perms::owner_read);
         },
         -10700, [](const std::string& p) { EXPECT_EQ(readBytes(p), Bytes{5}); }, true},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.skip) {
            std::printf("[  SKIPPED ] %s: %s\n", c.what, c.skip);
            continue;
        }
        // Each case gets its own folder, so "exactly one entry" below checks only that case.
        const std::string folder = filesDir + "/case" + std::to_string(index++);
        fs::create_directories(folder);
        const std::string target = folder + "/target";
        c.make(target);
        chosen = target;
        auto save = [&] {
            EXPECT_EQ(effect->saveFXB(SaveChosenBank), c.result);
            c.check(target);
            return !::testing::Test::HasFailure();
        };
        if (c.obeyPermissions)
            EXPECT_TRUE(k27test::inChildObeyingPermissions(save));
        else
            save();
        // Permission is given back first, so the folder can be listed and later removed.
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(filesIn(folder).size(), 1u) << "no temporary file stays";
    }
}

// ---- the factory restore and the byte order ----

TEST_F(PresetFiles, FactoryRestoreReplacesEveryProgramAndTellsTheHostOnce) {
    setBank(testBank());
    // Program 77 is selected, so the reset to program 0 below is visible.
    effect->setProgram(77);
    host.clearRequests();
    ASSERT_EQ(effect->loadFXB(RestoreFactoryBank), 0);
    for (int n = 0; n < 128; ++n)
        EXPECT_TRUE(sameProgram(bank()[n], FactoryBank[n])) << n;
    EXPECT_EQ(effect->getProgram(), 0);
    // A name and prefix from the factory data, checked independently of the raw copy.
    EXPECT_EQ(nameOf(bank()[50]), "8 Zodiac 1");
    EXPECT_EQ(host.countRequests(audioMasterIOChanged), 1u);
    EXPECT_EQ(host.countRequests(audioMasterUpdateDisplay), 1u);
    EXPECT_TRUE(effect->notifyHost);
}

TEST(ByteSwap32, ReversesEachWholeWord) {
    struct Case {
        int32_t count;
        // The bytes after the swap; the count is in bytes.
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {8, {4, 3, 2, 1, 8, 7, 6, 5, 9}},
        {7, {4, 3, 2, 1, 5, 6, 7, 8, 9}}, // a partial word stays as it is
        {3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        // Bytes are reset for each case, so every count starts from the same input.
        std::vector<uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9};
        vst_effect::byteSwap32(bytes.data(), c.count);
        EXPECT_EQ(bytes, c.expected) << c.count;
    }
}

} // namespace
