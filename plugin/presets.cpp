// Preset files: FXB banks (all 128 programs) and FXP programs (one) read from and written to
// disk, the host's file selector and the factory restore. The bytes of the files are
// presets/fx_files.h's, the safe replacement of a file common/atomic_file.h's.
//
// Threads: these run on the caller's thread (the host's during construction, the editor's
// otherwise). Reading and checking a file, and the host's file selector, happen outside the
// state lock; each program a bank load applies is applied under one acquisition of it, so an
// audio block sees a program either before or after it changes, never half of it.
//
// Saving never destroys the file that was there: the bytes go to a temporary file in the same
// folder, which replaces the target only once every byte is on disk (common/atomic_file.h says
// what is done with links, devices, FIFOs and files in read-only folders). Reading never asks
// for write access, and the default bank is only read when it is a regular file.
#include "plugin/vst_effect.h"

#include "common/atomic_file.h"
#include "common/file_read.h"
#include "common/kept_file.h"
#include "debug_trace.h"
#include "core/factory_bank.h"
#include "presets/fx_files.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <sys/stat.h>

namespace {

using namespace k27::presets;

// Brings a name into stored form for `program` and clears every byte behind its end, so that
// files and the store never carry leftovers of an earlier, longer name.
void normalizeZeroPadded(char (&name)[kProgramNameSize], int32_t program) {
    name[kProgramNameSize - 1] = 0;
    vst_effect::normalizeProgramName(name, program);
    const size_t length = strnlen(name, kProgramNameSize - 1);
    std::memset(name + length, 0, kProgramNameSize - length);
}

// A stored program as it goes into a file: the name in stored form, zero-padded.
ProgramRecord fileRecordOf(const ProgramRecord& stored, int32_t program) {
    ProgramRecord record = stored;
    normalizeZeroPadded(record.name, program);
    return record;
}

// Restores vst_effect::notifyHost on every way out of a bank load.
struct NotifyHostRestore {
    std::atomic<bool>& flag;
    ~NotifyHostRestore() { flag = true; }
};

} // namespace

void vst_effect::byteSwap32(void* buffer, int32_t byteCount) {
    if (!buffer || byteCount < 4) return;
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (int32_t word = 0; word < byteCount / 4; ++word) {
        unsigned char* w = bytes + 4 * word;
        std::swap(w[0], w[3]);
        std::swap(w[1], w[2]);
    }
}

int32_t vst_effect::loadFXB(int32_t mode) {
    if (mode < LoadDefaultBankQuietly || mode > RestoreFactoryBank) {
        debugTrace("loadFXB(): invalid mode", mode);
        return -3;
    }
    NotifyHostRestore restore{notifyHost};
    programsTaken = 0;
    if (mode != LoadDefaultBankQuietly) notifyHost = false;
    if (mode == RestoreFactoryBank) {
        // Factory restore: every program, names and favourites included, comes back from the
        // built-in table; the host hears of it once, with the selection of program 0.
        for (int32_t i = 0; i < kNumPrograms; ++i) {
            auto lock = lockState();
            char name[kProgramNameSize];
            std::memcpy(name, FactoryBank[i].name, kProgramNameSize);
            setProgram(i);
            setProgramName(name);
            for (int32_t p = 0; p < kNumParams; ++p)
                setParameter(p, FactoryBank[i].values[p]);
        }
        notifyHost = true;
        setProgram(0);
        return 0;
    }

    char userPath[kPathSize];
    const char* path = defaultBankPath;
    if (mode == LoadChosenBank) {
        int32_t result = getUserPath(userPath, ChooseBankToLoad);
        if (result != 0) return result;
        path = userPath;
    }

    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kBankFileSize]);
    std::unique_ptr<ProgramBank> bank(new (std::nothrow) ProgramBank);
    if (!bytes || !bank) {
        debugTrace("loadFXB(): alloc preset bank buffer failed", kBankFileSize);
        return -10800;
    }
    // Opened for reading only: a write-protected bank loads like any other.
    const k27::FileReadResult read =
        k27::readRegularFile(path, std::span<uint8_t>(bytes.get(), kBankFileSize));
    if (read.outcome != k27::FileRead::Read) {
        if (read.outcome == k27::FileRead::NotAFile)
            debugTrace("loadFXB(): PRESET BANK PATH IS NOT A FILE", path);
        debugTrace("loadFXB(): NO PRESET BANK FILE AT PATH", path);
        return -1;
    }
    debugTrace("loadFXB(): PRESET BANK FILE FOUND AT PATH", path);
    const size_t got = read.got;
    int32_t shortFile = 0;
    if (got < static_cast<size_t>(kBankFileSize)) {
        debugTrace("loadFXB(): preset bank file SIZE invalid", static_cast<int32_t>(got));
        // A chosen bank that ends early changes nothing. The default bank read at start keeps
        // every whole program in front of the end: the rest of it comes from the factory.
        if (mode != LoadDefaultBankQuietly) return -2;
        std::memset(bytes.get() + got, 0, kBankFileSize - got);
        shortFile = -2;
    }

    // Check everything before touching the bank: the programs in front of a broken record are
    // taken over, the broken one and everything behind it are not.
    const BankRead parsed =
        parseBank(std::span<const uint8_t>(bytes.get(), kBankFileSize), bank->records);
    const int32_t failure = parsed.failure;
    int32_t usable = parsed.usable;
    if (shortFile != 0) {
        const size_t whole = got < kBankHeaderSize ? 0 : (got - kBankHeaderSize) / kProgramFileSize;
        usable = std::min(usable, static_cast<int32_t>(whole));
    }
    programsTaken = usable;

    for (int32_t n = 0; n < usable; ++n) {
        const ProgramRecord& record = (*bank)[n];
        char name[kProgramNameSize];
        std::memcpy(name, record.name, kProgramNameSize);
        auto lock = lockState();
        if (mode == LoadDefaultBankQuietly) {
            // Silent: straight into the store. Values are clipped when the program is
            // selected.
            normalizeZeroPadded(name, n);
            ProgramRecord& stored = (*programs)[n];
            std::memcpy(stored.name, name, kProgramNameSize);
            std::memcpy(stored.values, record.values, sizeof stored.values);
        } else {
            setProgram(n);
            setProgramName(name);
            for (int32_t p = 0; p < kNumParams; ++p)
                setParameter(p, record.values[p]);
        }
    }
    if (mode != LoadDefaultBankQuietly && usable == kNumPrograms) {
        notifyHost = true;
        setProgram(0);
    }
    if (shortFile != 0) return shortFile;
    if (failure != 0) {
        debugTrace("loadFXB(): preset bank data invalid", failure);
        return -3;
    }
    return 0;
}

void vst_effect::loadDefaultBankAtStart() {
    int32_t loaded = loadFXB(LoadDefaultBankQuietly);
    if (loaded == 0) return;
    debugTrace("loadFXB(0) PROBLEM", loaded);

    struct stat st;
    const bool present = ::stat(defaultBankPath, &st) == 0;
    if (present && !S_ISREG(st.st_mode)) {
        // A FIFO, a device or a folder the user put there: neither read nor replaced.
        debugTrace("loadFXB(0): DEFAULT BANK IS NOT A FILE, LEFT AS IT IS", defaultBankPath);
        std::memcpy(programs->records, FactoryBank, sizeof programs->records);
        return;
    }
    if (present) {
        // A damaged, short or unreadable bank: the store holds every program the load could
        // take and the factory programs behind them. The file moves aside before the new one
        // is written, so that nothing of it is lost; where it cannot move, it stays, unwritten.
        char resolved[PATH_MAX];
        const char* damaged = ::realpath(defaultBankPath, resolved) ? resolved : defaultBankPath;
        std::string why;
        keptBankPath = k27::keepDamagedFile(damaged, why);
        if (keptBankPath.empty()) {
            debugTrace("loadFXB(0): COULD NOT KEEP DAMAGED DEFAULT BANK", why.c_str());
            return;
        }
        debugTrace("loadFXB(0): DAMAGED DEFAULT BANK KEPT AT PATH", keptBankPath.c_str());
        debugTrace("loadFXB(0): programs taken from the damaged bank", programsTaken);
        const int32_t saved = saveFXB(SaveDefaultBank);
        if (saved != 0) debugTrace("saveFXB(1) ERROR", saved);
        return;
    }

    // No bank yet: the factory programs, written and read back. One rewrite and one reload at
    // most: a file system that takes the write but will not give the file back must not keep
    // the host waiting.
    const int32_t saved = saveFXB(SaveFactoryAsDefaultBank);
    if (saved != 0) {
        debugTrace("saveFXB(0) ERROR", saved);
    } else {
        loaded = loadFXB(LoadDefaultBankQuietly);
        if (loaded != 0) debugTrace("loadFXB(0) PROBLEM", loaded);
    }
    // A failed load may have taken over part of the file: start from the factory programs.
    if (loaded != 0) std::memcpy(programs->records, FactoryBank, sizeof programs->records);
}

int32_t vst_effect::saveFXB(int32_t mode) {
    if (mode < SaveFactoryAsDefaultBank || mode > SaveChosenBank) {
        debugTrace("saveFXB(): invalid mode", mode);
        return -3;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kBankFileSize]);
    if (!bytes) {
        debugTrace("saveFXB(): alloc preset bank buffer failed", kBankFileSize);
        return -10801;
    }
    const std::span<uint8_t, kBankFileSize> bank(bytes.get(), kBankFileSize);

    {
        auto lock = lockState();
        if (mode == SaveFactoryAsDefaultBank)
            std::memcpy(programs->records, FactoryBank, sizeof(ProgramRecord) * kNumPrograms);
        writeBankHeader(bank);
        for (int32_t n = 0; n < kNumPrograms; ++n)
            writeProgram(fileRecordOf((*programs)[n], n), bankRecord(bank, n));
    }

    char userPath[kPathSize];
    const char* path = defaultBankPath;
    if (mode == SaveChosenBank) {
        int32_t result = getUserPath(userPath, ChooseBankToSave);
        if (result != 0) return result;
        path = userPath;
    } else if (path[0] != 0) {
        // The default bank's folder does not exist before the first save.
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    }

    const k27::AtomicWriteResult outcome = k27::writeFileAtomically(
        path, bank, [&] { debugTrace("saveFXB(): PRESET BANK FILE CREATED AT PATH", path); });
    switch (outcome.outcome) {
    case k27::AtomicWrite::CannotCreate:
        debugTrace("saveFXB(): COULD NOT CREATE PRESET BANK FILE AT PATH", path);
        return -10700;
    case k27::AtomicWrite::ShortWrite:
        debugTrace("saveFXB(): preset bank file size WRITE invalid",
                   static_cast<int32_t>(outcome.written));
        return -10701;
    case k27::AtomicWrite::Written:
        break;
    }
    return 0;
}

int32_t vst_effect::loadFXP() {
    char path[kPathSize];
    int32_t result = getUserPath(path, ChooseProgramToLoad);
    if (result != 0) return result;

    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kProgramFileSize]);
    if (!bytes) {
        debugTrace("loadFXP(): alloc preset buffer failed", kProgramFileSize);
        return -10800;
    }
    const k27::FileReadResult read =
        k27::readRegularFile(path, std::span<uint8_t>(bytes.get(), kProgramFileSize));
    if (read.outcome != k27::FileRead::Read) {
        debugTrace("loadFXP(): NO PRESET FILE AT PATH", path);
        return -1;
    }
    debugTrace("loadFXP(): PRESET FILE FOUND AT PATH", path);
    if (read.got < static_cast<size_t>(kProgramFileSize)) {
        debugTrace("loadFXP(): preset file SIZE invalid", static_cast<int32_t>(read.got));
        return -2;
    }

    ProgramRecord record;
    const int32_t failure =
        parseProgram(std::span<const uint8_t>(bytes.get(), kProgramFileSize), record);
    if (failure != 0) {
        debugTrace("loadFXP(): preset data invalid", failure);
        return -3;
    }

    // One program change: applied under one acquisition of the state lock, announced to the
    // host once afterwards, outside the lock (a host may take locks of its own to answer).
    const bool tellHost = notifyHost.exchange(false);
    {
        auto lock = lockState();
        int32_t current = curProgram;
        setProgram(current);
        // The program keeps its favourite slot: the file's name takes the current program's
        // prefix character. The file's name is brought into stored form first, so that a name
        // without the two-character prefix (written elsewhere) loses no letter to it.
        char name[kProgramNameSize];
        std::memcpy(name, record.name, kProgramNameSize);
        normalizeZeroPadded(name, current);
        name[0] = (*programs)[current].name[0];
        setProgramName(name);
        for (int32_t p = 0; p < kNumParams; ++p)
            setParameter(p, record.values[p]);
    }
    notifyHost = tellHost;
    if (tellHost) {
        ioChanged();
        updateDisplay();
    }
    return 0;
}

int32_t vst_effect::saveFXP() {
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kProgramFileSize]);
    if (!bytes) {
        debugTrace("saveFXP(): alloc preset buffer failed", kProgramFileSize);
        return -10801;
    }
    const std::span<uint8_t, kProgramFileSize> file(bytes.get(), kProgramFileSize);
    {
        auto lock = lockState();
        ProgramRecord record = fileRecordOf((*programs)[curProgram], curProgram);
        // The favourite slot belongs to this instance, not to the file.
        record.name[0] = ' ';
        record.name[1] = ' ';
        writeProgram(record, file);
    }

    char path[kPathSize];
    int32_t result = getUserPath(path, ChooseProgramToSave);
    if (result != 0) return result;

    const k27::AtomicWriteResult outcome = k27::writeFileAtomically(
        path, file, [&] { debugTrace("saveFXP(): PRESET FILE CREATED AT PATH", path); });
    switch (outcome.outcome) {
    case k27::AtomicWrite::CannotCreate:
        debugTrace("saveFXP(): COULD NOT CREATE PRESET FILE AT PATH", path);
        return -10700;
    case k27::AtomicWrite::ShortWrite:
        debugTrace("saveFXP(): file preset size WRITE invalid",
                   static_cast<int32_t>(outcome.written));
        return -10701;
    case k27::AtomicWrite::Written:
        break;
    }
    return 0;
}

int32_t vst_effect::getUserPath(char* path, int32_t mode) {
    if (!path) {
        debugTrace("getUserPath(): NULL PATH PARAM");
        return -1;
    }
    if (chosenPath != nullptr) {
        if (std::strlen(chosenPath) >= static_cast<size_t>(kPathSize)) {
            debugTrace("getUserPath(): chosen path too long");
            return -3;
        }
        std::strcpy(path, chosenPath);
        debugTrace("getUserPath(): chosen in the editor", path);
        return 0;
    }
    if (!hostCanFileSelect) {
        debugTrace("getUserPath(): HOST CAN NOT DO openFileSelector");
        return -3;
    }
    if (mode < ChooseBankToSave || mode > ChooseProgramToLoad) {
        debugTrace("getUserPath(): invalid mode", mode);
        return -3;
    }

    static const char* const kTitles[4] = {"Save Preset Bank To File", "Load Preset Bank From File",
                                           "Save Preset To File", "Load Preset From File"};
    VstFileType types[2];
    std::memset(types, 0, sizeof types);
    std::strcpy(types[0].name, "Effect Bank File");
    std::strcpy(types[0].macType, "AFxB");
    std::strcpy(types[0].dosType, "fxb");
    std::strcpy(types[1].name, "Effect Program File");
    std::strcpy(types[1].macType, "AFxP");
    std::strcpy(types[1].dosType, "fxp");

    char initialPath[kPathSize] = {};
    char returnPath[kPathSize] = {};

    VstFileSelect select;
    std::memset(&select, 0, sizeof select);
    const bool bank = mode == ChooseBankToSave || mode == ChooseBankToLoad;
    select.command =
        (mode == ChooseBankToSave || mode == ChooseProgramToSave) ? kVstFileSave : kVstFileLoad;
    select.type = kVstFileType;
    select.nbFileTypes = 1;
    select.fileTypes = bank ? &types[0] : &types[1];
    std::strcpy(select.title, kTitles[mode]);
    select.initialPath = initialPath;
    select.returnPath = returnPath;
    select.sizeReturnPath = kPathSize;

    bool chosen = openFileSelector(&select);
    // A host that says yes without giving a path has not given the user's choice either.
    const char* answer = select.returnPath;
    size_t length = answer ? strnlen(answer, kPathSize) : 0;
    bool hostAllocated = answer && answer != returnPath;
    if (!chosen || length == 0 || length >= static_cast<size_t>(kPathSize)) {
        if (chosen && length >= static_cast<size_t>(kPathSize))
            debugTrace("getUserPath(): path too long", static_cast<int32_t>(length));
        else
            debugTrace("getUserPath(): USER CANCELLED <or> openFileSelector NIL");
        if (hostAllocated) closeFileSelector(&select);
        return -2;
    }
    std::memcpy(path, answer, length);
    path[length] = 0;
    // A host that brought its own buffer gets it back.
    if (hostAllocated) closeFileSelector(&select);
    return 0;
}
