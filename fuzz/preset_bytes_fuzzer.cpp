// libFuzzer target: arbitrary bytes straight through the memory readers of preset files, the
// plug-in's (records) and the renderer's (with its reasons), without files or an effect.
//
// Besides the sanitizers: both readers must agree on whether a bank or a program is valid, and
// what is valid must come back byte for byte when written again (the name field once it holds
// what a written record holds: the name cut at 23 characters, zeros behind it).
#include "presets/fx_files.h"
#include "tools/render/preset_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fx = k27::presets;

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "preset_bytes_fuzzer: %s\n", what);
        std::abort();
    }
}

const k27::render::PresetTarget kTarget{fx::kK27Format.pluginId, fx::kK27Format.pluginVersion,
                                        kNumPrograms, kNumParams};

// A valid record written again: the header and the values as they were; the name as a record
// carries it.
void checkRewritten(std::span<const uint8_t> record, const ProgramRecord& parsed) {
    uint8_t again[fx::kProgramFileSize];
    fx::writeProgram(parsed, std::span<uint8_t, fx::kProgramFileSize>(again));
    check(std::memcmp(again + 56, record.data() + 56, 4 * kNumParams) == 0,
          "values changed on the way through");
    check(std::memcmp(again + 12, record.data() + 12, 28 - 12) == 0, "header changed");
    const size_t length = strnlen(parsed.name, kProgramNameSize - 1);
    check(std::memcmp(again + 28, record.data() + 28, length) == 0, "name changed");
    for (size_t i = 28 + length; i < 56; ++i)
        check(again[i] == 0, "bytes behind the name are not zero");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::string error;

    static ProgramBank bank;
    const fx::BankRead read = fx::parseBank(bytes, bank.records);
    check(read.usable >= 0 && read.usable <= kNumPrograms, "usable count out of range");
    check((read.failure == 0) == (read.usable == kNumPrograms), "failure and count disagree");
    std::vector<k27::render::PresetProgram> programs;
    const bool renderBank = k27::render::parseFxb(data, size, kTarget, programs, error);
    check(renderBank == (read.failure == 0), "the readers disagree on a bank");
    for (int32_t n = 0; n < read.usable; ++n)
        checkRewritten(fx::bankRecord(bytes, n), bank[n]);
    if (read.failure == 0) {
        std::vector<uint8_t> again(fx::kBankFileSize);
        fx::writeBank(bank.records, std::span<uint8_t, fx::kBankFileSize>(again));
        check(std::memcmp(again.data() + 12, data + 12, fx::kBankHeaderSize - 12) == 0,
              "bank header changed");
    }

    ProgramRecord program;
    const int32_t failure = fx::parseProgram(bytes, program);
    check(failure == 0 || (failure <= -10308 && failure >= -10315), "a program code out of range");
    k27::render::PresetProgram renderProgram;
    const bool renderValid = k27::render::parseFxp(data, size, kTarget, renderProgram, error);
    check(renderValid == (failure == 0), "the readers disagree on a program");
    if (failure == 0) checkRewritten(bytes.first(fx::kProgramFileSize), program);
    return 0;
}
