/*
 * Carries out the program bar's requests on a ReverbCore's bank. runBankOp sends file actions
 * (loading or saving the whole bank or the current program) to helpers that read or write their
 * file outside the store's lock, and handles the other kinds under it. Each path that takes the
 * lock calls hooks.before before reading the store, and calls hooks.after on the paths that
 * changed it. Names pass through storedName, so each keeps a two-character favourite prefix and
 * zeroed trailing bytes. toWorkRequest and fromWorkBytes pack a request into the worker's byte
 * message and read it back.
 */
#include "lv2/bank_ops.h"

#include "common/atomic_file.h"
#include "core/factory_bank.h"
#include "presets/fx_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <span>

namespace k27::lv2 {

namespace {

using namespace k27::presets;

bool isFavouritePrefix(const char* name) {
    // A favourite prefix is a blank or a digit 1 to 8, followed by a blank. "3 Hall" has one;
    // "Hall" and "9 Hall" do not.
    return (name[0] == ' ' || (name[0] >= '1' && name[0] <= '8')) && name[1] == ' ';
}

float clipped(float v) {
    if (v > 1.0f) return 1.0f;
    // The negated test also sends NaN to 0, since every comparison with NaN is false.
    if (!(v >= 0.0f)) return 0.0f;
    return v;
}

void storeValues(ProgramRecord& record, const float* values) {
    for (int32_t i = 0; i < kParamCount; ++i)
        record.values[i] = clipped(values[i]);
}

// Reads exactly `size` bytes of `path`; false when the file is missing or shorter.
bool readFile(const char* path, uint8_t* bytes, size_t size) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    size_t total = 0;
    // fread may return fewer bytes than asked, so reading loops until the size is reached or a
    // read returns nothing. A longer file is accepted, with its tail left unread.
    while (total < size) {
        const size_t got = std::fread(bytes + total, 1, size - total, file);
        if (got == 0) break;
        total += got;
    }
    std::fclose(file);
    return total == size;
}

int32_t writeResult(const AtomicWriteResult& outcome) {
    switch (outcome.outcome) {
    case AtomicWrite::CannotCreate:
        return -10700;
    case AtomicWrite::ShortWrite:
        return -10701;
    case AtomicWrite::Written:
        break;
    }
    return 0;
}

BankOpResult loadBankFile(ReverbCore& store, const char* path, const BankOpHooks& hooks) {
    BankOpResult result{0, false, true};
    // Both buffers come from nothrow new, so a failed allocation returns -10800 instead of
    // throwing.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kBankFileSize]);
    std::unique_ptr<ProgramBank> bank(new (std::nothrow) ProgramBank);
    if (!bytes || !bank) return {-10800, false, true};
    if (!readFile(path, bytes.get(), kBankFileSize)) return {-1, false, true};
    const BankRead read =
        parseBank(std::span<const uint8_t>(bytes.get(), kBankFileSize), bank->records);
    // The programs in front of a broken record are taken over, the others stay.
    auto lock = store.lock();
    hooks.before(hooks.context);
    // Only the first read.usable records are copied; later programs keep their stored contents. A
    // parse failure still reports -3 after this partial load.
    for (int32_t n = 0; n < read.usable; ++n) {
        ProgramRecord& stored = store.bank()[n];
        std::memcpy(stored.name, (*bank)[n].name, kProgramNameSize);
        storedName(stored.name, n);
        storeValues(stored, (*bank)[n].values);
    }
    // A complete bank starts again at program 0. A partial one re-selects the current program,
    // which may be among those replaced.
    if (read.usable == kNumPrograms)
        store.selectProgram(0);
    else
        store.selectProgram(store.currentProgram());
    // The current program counts as replaced whenever any record was taken, even when the current
    // index lies beyond them.
    result.currentReplaced = read.usable > 0;
    hooks.after(hooks.context, result.currentReplaced);
    result.code = read.failure != 0 ? -3 : 0;
    return result;
}

BankOpResult saveBankFile(ReverbCore& store, const char* path, const BankOpHooks& hooks) {
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kBankFileSize]);
    if (!bytes) return {-10801, false, true};
    const std::span<uint8_t, kBankFileSize> file(bytes.get(), kBankFileSize);
    {
        auto lock = store.lock();
        hooks.before(hooks.context);
        writeBankHeader(file);
        for (int32_t n = 0; n < kNumPrograms; ++n) {
            // Each record is copied before storedName runs, so saving normalizes only the names in
            // the file, not those in the bank.
            ProgramRecord record = store.bank()[n];
            storedName(record.name, n);
            writeProgram(record, bankRecord(file, n));
        }
    }
    // The default bank's folder does not exist before the first save.
    std::error_code ignored;
    // Errors from creating the folder are ignored; a folder that is still missing then shows up in
    // writeFileAtomically's result.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return {writeResult(writeFileAtomically(path, file)), false, true};
}

BankOpResult loadProgramFile(ReverbCore& store, const char* path, const BankOpHooks& hooks) {
    uint8_t bytes[kProgramFileSize];
    if (!readFile(path, bytes, sizeof bytes)) return {-1, false, true};
    ProgramRecord record;
    if (parseProgram(std::span<const uint8_t>(bytes, sizeof bytes), record) != 0)
        return {-3, false, true};
    auto lock = store.lock();
    hooks.before(hooks.context);
    const int32_t current = store.currentProgram();
    ProgramRecord& stored = store.bank()[current];
    // The program keeps its favourite slot: the file's name takes the current prefix character.
    storedName(record.name, current);
    // storedName runs first, so a short or unprefixed name already has its two prefix characters.
    // Loading "2 Hall" over a program marked 5 then gives "5 Hall".
    record.name[0] = stored.name[0];
    std::memcpy(stored.name, record.name, kProgramNameSize);
    storeValues(stored, record.values);
    store.selectProgram(current);
    hooks.after(hooks.context, true);
    return {0, true, true};
}

BankOpResult saveProgramFile(ReverbCore& store, const char* path, const BankOpHooks& hooks) {
    uint8_t bytes[kProgramFileSize];
    {
        auto lock = store.lock();
        hooks.before(hooks.context);
        const int32_t current = store.currentProgram();
        ProgramRecord record = store.bank()[current];
        storedName(record.name, current);
        // The favourite slot belongs to this instance, not to the file.
        record.name[0] = ' ';
        writeProgram(record, std::span<uint8_t, kProgramFileSize>(bytes, sizeof bytes));
    }
    return {writeResult(writeFileAtomically(path, std::span<const uint8_t>(bytes, sizeof bytes))),
            false, true};
}

} // namespace

void storedName(char (&name)[kProgramNameSize], int32_t program) {
    // The last byte is forced to NUL first, so strlen stays inside the array even for an
    // unterminated name.
    name[kProgramNameSize - 1] = '\0';
    if (std::strlen(name) < 2) {
        // A name under two characters is replaced: for program 4, an empty name becomes "  unnamed
        // 5".
        std::snprintf(name, kProgramNameSize, "  unnamed %d", static_cast<int>(program) + 1);
    } else if (!isFavouritePrefix(name)) {
        // Two bytes of extra room take the two-blank prefix. Copying back kProgramNameSize - 1
        // bytes cuts a full-length name short by its last two characters.
        char prefixed[kProgramNameSize + 2];
        std::snprintf(prefixed, sizeof prefixed, "  %s", name);
        std::memcpy(name, prefixed, kProgramNameSize - 1);
        name[kProgramNameSize - 1] = '\0';
    }
    const size_t length = strnlen(name, kProgramNameSize - 1);
    // Every byte after the terminator is zeroed, so stored names compare and save byte for byte.
    std::memset(name + length, 0, kProgramNameSize - length);
}

bool toWorkRequest(const Request& request, WorkRequest& out) {
    // textSize counts the terminating NUL, and a text that exactly fills out.text is still
    // accepted.
    if (request.textSize > sizeof out.text) return false;
    out.kind = request.kind;
    out.program = request.program;
    out.mark = request.mark;
    out.textSize = request.textSize;
    if (request.textSize) std::memcpy(out.text, request.text, request.textSize);
    return true;
}

bool fromWorkBytes(const void* data, uint32_t size, WorkRequest& out) {
    // The message must be at least the header and at most the whole struct. textSize must equal
    // the remainder: a header of H bytes with textSize 5 arrives as exactly H + 5 bytes, as
    // usedSize produces.
    constexpr uint32_t header = offsetof(WorkRequest, text);
    if (!data || size < header || size > sizeof(WorkRequest)) return false;
    std::memcpy(&out, data, size);
    if (out.textSize != size - header) return false;
    if (out.textSize && out.text[out.textSize - 1] != '\0') return false;
    return true;
}

BankOpResult runBankOp(ReverbCore& store, const WorkRequest& r, const BankOpHooks& hooks) {
    // A textSize of 1 holds only the NUL, an empty path, so file actions need at least 2.
    const bool hasText = r.textSize > 1;
    switch (r.kind) {
    case RequestKind::LoadBank:
        return hasText ? loadBankFile(store, r.text, hooks) : BankOpResult{-1, false, true};
    case RequestKind::SaveBank:
        return hasText ? saveBankFile(store, r.text, hooks) : BankOpResult{-1, false, true};
    case RequestKind::LoadProgram:
        return hasText ? loadProgramFile(store, r.text, hooks) : BankOpResult{-1, false, true};
    case RequestKind::SaveProgram:
        return hasText ? saveProgramFile(store, r.text, hooks) : BankOpResult{-1, false, true};
    default:
        break;
    }

    // From here on the request runs under the lock. A refused program index returns without
    // calling after, so nothing is published.
    auto lock = store.lock();
    hooks.before(hooks.context);
    const int32_t current = store.currentProgram();
    const bool validProgram = r.program >= 0 && r.program < kNumPrograms;
    switch (r.kind) {
    case RequestKind::SelectProgram:
        if (!validProgram) return {-1, false, false};
        store.selectProgram(r.program);
        hooks.after(hooks.context, true);
        return {0, true, false};
    case RequestKind::CopyTo:
        if (!validProgram) return {-1, false, false};
        // Copying a program onto itself is skipped, which keeps the original's favourite mark.
        if (r.program != current) {
            store.bank()[r.program] = store.bank()[current];
            // The copy loses any favourite mark: the slot belongs to the original.
            store.bank()[r.program].name[0] = ' ';
        }
        hooks.after(hooks.context, false);
        return {0, false, false};
    case RequestKind::Rename: {
        char name[kProgramNameSize] = {};
        // At most kProgramNameSize - 1 bytes are copied, so the zero-filled buffer stays
        // terminated even for a long or unterminated text.
        if (r.textSize) std::memcpy(name, r.text, std::min<size_t>(r.textSize, sizeof name - 1));
        storedName(name, current);
        std::memcpy(store.bank()[current].name, name, sizeof name);
        hooks.after(hooks.context, false);
        return {0, false, false};
    }
    case RequestKind::Favourite:
        if (!validProgram) return {-1, false, false};
        // Only the first character of the name changes; the rest, including the prefix's blank,
        // stays as it was.
        store.bank()[r.program].name[0] = r.mark;
        hooks.after(hooks.context, false);
        return {0, false, false};
    case RequestKind::RestoreFactory:
        // The whole bank, names included, is overwritten with the factory programs. Program 0 is
        // then selected and reported to after as a program change.
        std::memcpy(store.bank().records, FactoryBank, sizeof store.bank().records);
        store.selectProgram(0);
        hooks.after(hooks.context, true);
        return {0, true, false};
    default:
        return {-1, false, false};
    }
}

} // namespace k27::lv2
