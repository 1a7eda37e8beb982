// Fuzzes the core's state readers (the whole bank, and one program): any bytes are either taken
// whole (and then saved back byte for byte) or refused with the bank left exactly as it was.
#include "core/reverb_core.h"
#include "core/factory_bank.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "state_fuzzer: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static k27::ReverbCore* core = [] {
        auto* c = new k27::ReverbCore;
        std::memcpy(c->bank().records, FactoryBank, sizeof c->bank().records);
        c->selectProgram(0);
        return c;
    }();
    const std::vector<uint8_t> before = core->saveState();
    const int32_t result = core->restoreState(data, size);
    const std::vector<uint8_t> after = core->saveState();
    if (result == 0) {
        check(after.size() <= size && std::memcmp(after.data(), data, after.size()) == 0,
              "an accepted state does not save back as it came");
        // Back to the factory bank for the next input.
        check(core->restoreState(before.data(), before.size()) == 0, "own state refused");
    } else {
        check(result < 0, "a refusal without a code");
        check(after == before, "a refused state changed the bank");
    }

    const int32_t program = core->restoreProgramState(data, size);
    const std::vector<uint8_t> afterProgram = core->saveState();
    if (program == 0) {
        const std::vector<uint8_t> record = core->saveProgramState();
        check(record.size() <= size && std::memcmp(record.data(), data, record.size()) == 0,
              "an accepted program does not save back as it came");
        check(core->restoreState(before.data(), before.size()) == 0, "own state refused");
    } else {
        check(program < 0, "a refusal without a code");
        check(afterProgram == before, "a refused program changed the bank");
    }
    return 0;
}
