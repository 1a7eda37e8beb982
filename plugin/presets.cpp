// Preset files: FXB banks (all 128 programs) and FXP programs (one), big-endian on disk,
// plus the host's file selector and the factory restore.
//
// Threads: these run on the caller's thread (the host's during construction, the editor's
// otherwise). Reading and checking a file, and the host's file selector, happen outside the
// state lock; each program a bank load applies is applied under one acquisition of it, so an
// audio block sees a program either before or after it changes, never half of it.
//
// Saving never destroys the file that was there: the bytes go to a temporary file in the same
// folder, which replaces the target only once every byte is on disk.
#include "plugin/vst_effect.h"

#include "debug_trace.h"
#include "plugin/factory_bank.h"

#include <atomic>
#include <bit>
#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t fourCharCode(const char (&text)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(text[3])));
}

constexpr int32_t kChunkMagic = fourCharCode("CcnK");
constexpr int32_t kBankMagic = fourCharCode("FxBk");
constexpr int32_t kProgramMagic = fourCharCode("FxCk");
constexpr int32_t kPluginId = fourCharCode("Wq5k");
constexpr int32_t kFormatVersion = 1;
constexpr int32_t kPluginVersion = 1;
constexpr int32_t kFileNameSize = 28;

// One program, alone in an .fxp file or as one of the 128 records of an .fxb file.
struct FxpProgramFile {
    int32_t chunkMagic;
    int32_t byteSize; // of everything behind this field
    int32_t fxMagic;
    int32_t version;
    int32_t fxID;
    int32_t fxVersion;
    int32_t numParams;
    char name[kFileNameSize]; // bytes 24..27 always zero
    float values[kNumParams];
};

struct FxbBankFile {
    int32_t chunkMagic;
    int32_t byteSize;
    int32_t fxMagic;
    int32_t version;
    int32_t fxID;
    int32_t fxVersion;
    int32_t numPrograms;
    char reserved[128];
    FxpProgramFile programs[kNumPrograms];
};

constexpr int32_t kProgramFileSize = 144;
constexpr int32_t kBankFileSize = 18588;
static_assert(sizeof(FxpProgramFile) == kProgramFileSize);
static_assert(sizeof(FxbBankFile) == kBankFileSize);
static_assert(offsetof(FxbBankFile, programs) == 156);
static_assert(offsetof(FxpProgramFile, values) == 56);

// The numeric words of a record between file order and machine order (both ways); the name
// bytes stay in reading order.
void swapProgram(FxpProgramFile& record) {
    if constexpr (std::endian::native == std::endian::little) {
        vst_effect::byteSwap32(&record.chunkMagic, 7 * 4);
        vst_effect::byteSwap32(record.values, kNumParams * 4);
    }
}

void swapBank(FxbBankFile& bank) {
    if constexpr (std::endian::native == std::endian::little)
        vst_effect::byteSwap32(&bank.chunkMagic, 7 * 4);
    for (FxpProgramFile& record : bank.programs)
        swapProgram(record);
}

// 0, or the code of the first check the record fails (in machine order).
int32_t checkProgram(const FxpProgramFile& record) {
    if (record.chunkMagic != kChunkMagic) return -10308;
    if (record.byteSize != kProgramFileSize - 8 && record.byteSize != 0) return -10309;
    if (record.fxMagic != kProgramMagic) return -10310;
    if (record.version != kFormatVersion) return -10311;
    if (record.fxID != kPluginId) return -10312;
    if (record.fxVersion != kPluginVersion) return -10313;
    for (int i = kProgramNameSize; i < kFileNameSize; ++i)
        if (record.name[i] != 0) return -10314;
    if (record.numParams != kNumParams) return -10315;
    return 0;
}

int32_t checkBankHeader(const FxbBankFile& bank) {
    if (bank.chunkMagic != kChunkMagic) return -10300;
    if (bank.byteSize != kBankFileSize - 8 && bank.byteSize != 0) return -10301;
    if (bank.fxMagic != kBankMagic) return -10302;
    if (bank.version != kFormatVersion) return -10303;
    if (bank.fxID != kPluginId) return -10304;
    if (bank.fxVersion != kPluginVersion) return -10305;
    if (bank.numPrograms != kNumPrograms) return -10306;
    for (char byte : bank.reserved)
        if (byte != 0) return -10307;
    return 0;
}

// The record's header in machine order; name and values are the caller's.
void fillProgramHeader(FxpProgramFile& record) {
    record.chunkMagic = kChunkMagic;
    record.byteSize = kProgramFileSize - 8;
    record.fxMagic = kProgramMagic;
    record.version = kFormatVersion;
    record.fxID = kPluginId;
    record.fxVersion = kPluginVersion;
    record.numParams = kNumParams;
}

// A name field's text in a working buffer of program-name size; the checked zero bytes
// 24..27 guarantee the terminator, the copy cuts at 23 characters.
void copyFileName(char (&dest)[kProgramNameSize], const char (&source)[kFileNameSize]) {
    std::memset(dest, 0, sizeof dest);
    std::memcpy(dest, source, kProgramNameSize - 1);
}

// Brings a name into stored form for `program` and clears every byte behind its end, so that
// files and the store never carry leftovers of an earlier, longer name.
void normalizeZeroPadded(char (&name)[kProgramNameSize], int32_t program) {
    name[kProgramNameSize - 1] = 0;
    vst_effect::normalizeProgramName(name, program);
    const size_t length = strnlen(name, kProgramNameSize - 1);
    std::memset(name + length, 0, kProgramNameSize - length);
}

// The name field of a file record: the stored name of `program` in stored form, zero-padded.
void fileNameOf(char (&field)[kFileNameSize], const char (&stored)[kProgramNameSize],
                int32_t program) {
    char name[kProgramNameSize];
    std::memcpy(name, stored, kProgramNameSize);
    normalizeZeroPadded(name, program);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name, kProgramNameSize);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads up to `size` bytes; returns how many arrived.
size_t readFully(std::FILE* file, void* buffer, size_t size) {
    size_t total = 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (total < size) {
        size_t got = std::fread(bytes + total, 1, size - total, file);
        if (got == 0) break;
        total += got;
    }
    return total;
}

// Numbers the temporary files of this process, so that two saves never pick the same name.
std::atomic<unsigned> saveCounter{0};

enum class SaveStage { Created, CannotCreate, ShortWrite };

struct SaveOutcome {
    SaveStage stage;
    int32_t written;
};

// Writes `size` bytes as the complete new content of `path`: into a new file beside it,
// flushed to disk, then renamed over the target. The target is only ever replaced by a
// complete file; on any failure the temporary file is removed and the target is untouched.
// `created` is called once the temporary file exists (for the trace of the caller's
// wording).
template <typename OnCreated>
SaveOutcome writeWholeFile(const char* path, const void* data, size_t size, OnCreated&& created) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    if (target.empty() || !target.has_filename()) return {SaveStage::CannotCreate, 0};
    // Saving through a symbolic link replaces the file it points to and keeps the link.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // A file the user may not write to stays as it is, as it would if it were opened for
    // writing in place: the rename alone would otherwise replace it.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return {SaveStage::CannotCreate, 0};

    // A short fixed name in the target's folder: stays on the same file system (so the
    // rename is atomic) and within the name-length limit even for the longest target names.
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = (folder / (".k27-save-" + std::to_string(getpid()) + "-" +
                              std::to_string(saveCounter.fetch_add(1)) + ".tmp"))
                       .string();
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return {SaveStage::CannotCreate, 0};

    // An existing target keeps the permissions its owner gave it.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        (void)::fchmod(fd, existing.st_mode & 07777);

    created();

    auto fail = [&](SaveStage stage, int32_t written) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return SaveOutcome{stage, written};
    };

    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t written = 0;
    while (written < size) {
        ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    if (written < size) return fail(SaveStage::ShortWrite, static_cast<int32_t>(written));
    // The data must be on disk before the rename makes it the target, or a crash could leave
    // an empty file under the target's name.
    if (::fsync(fd) != 0) return fail(SaveStage::ShortWrite, 0);
    if (::close(fd) != 0) {
        ::unlink(tempPath.c_str());
        return {SaveStage::ShortWrite, 0};
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return {SaveStage::CannotCreate, 0};
    }
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
    return {SaveStage::Created, static_cast<int32_t>(size)};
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
    if (mode < 0 || mode > 3) {
        debugTrace("loadFXB(): invalid mode", mode);
        return -3;
    }
    NotifyHostRestore restore{notifyHost};
    if (mode > 0) notifyHost = false;
    if (mode == 3) {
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
    if (mode == 2) {
        int32_t result = getUserPath(userPath, 1);
        if (result != 0) return result;
        path = userPath;
    }

    std::unique_ptr<FxbBankFile> bank(new (std::nothrow) FxbBankFile);
    if (!bank) {
        debugTrace("loadFXB(): alloc preset bank buffer failed", kBankFileSize);
        return -10800;
    }
    FileHandle file(std::fopen(path, "rb+"));
    if (!file) {
        debugTrace("loadFXB(): NO PRESET BANK FILE AT PATH", path);
        return -1;
    }
    debugTrace("loadFXB(): PRESET BANK FILE FOUND AT PATH", path);
    size_t got = readFully(file.get(), bank.get(), kBankFileSize);
    if (got < static_cast<size_t>(kBankFileSize)) {
        debugTrace("loadFXB(): preset bank file SIZE invalid", static_cast<int32_t>(got));
        return -2;
    }
    file.reset();

    // Check everything before touching the bank: the programs in front of a broken record are
    // taken over, the broken one and everything behind it are not.
    swapBank(*bank);
    int32_t failure = checkBankHeader(*bank);
    int32_t usable = 0;
    if (failure == 0) {
        for (; usable < kNumPrograms; ++usable) {
            failure = checkProgram(bank->programs[usable]);
            if (failure != 0) break;
        }
    }

    for (int32_t n = 0; n < usable; ++n) {
        const FxpProgramFile& record = bank->programs[n];
        char name[kProgramNameSize];
        copyFileName(name, record.name);
        auto lock = lockState();
        if (mode == 0) {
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
    if (mode > 0 && usable == kNumPrograms) {
        notifyHost = true;
        setProgram(0);
    }
    if (failure != 0) {
        debugTrace("loadFXB(): preset bank data invalid", failure);
        return -3;
    }
    return 0;
}

int32_t vst_effect::saveFXB(int32_t mode) {
    if (mode < 0 || mode > 2) {
        debugTrace("saveFXB(): invalid mode", mode);
        return -3;
    }
    std::unique_ptr<FxbBankFile> bank(new (std::nothrow) FxbBankFile);
    if (!bank) {
        debugTrace("saveFXB(): alloc preset bank buffer failed", kBankFileSize);
        return -10801;
    }
    std::memset(bank.get(), 0, sizeof(FxbBankFile));

    {
        auto lock = lockState();
        if (mode == 0)
            std::memcpy(programs->records, FactoryBank, sizeof(ProgramRecord) * kNumPrograms);
        bank->chunkMagic = kChunkMagic;
        bank->byteSize = kBankFileSize - 8;
        bank->fxMagic = kBankMagic;
        bank->version = kFormatVersion;
        bank->fxID = kPluginId;
        bank->fxVersion = kPluginVersion;
        bank->numPrograms = kNumPrograms;
        for (int32_t n = 0; n < kNumPrograms; ++n) {
            FxpProgramFile& record = bank->programs[n];
            const ProgramRecord& stored = (*programs)[n];
            fillProgramHeader(record);
            fileNameOf(record.name, stored.name, n);
            std::memcpy(record.values, stored.values, sizeof record.values);
        }
    }
    swapBank(*bank);

    char userPath[kPathSize];
    const char* path = defaultBankPath;
    if (mode == 2) {
        int32_t result = getUserPath(userPath, 0);
        if (result != 0) return result;
        path = userPath;
    } else if (path[0] != 0) {
        // The default bank's folder does not exist before the first save.
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    }

    SaveOutcome outcome = writeWholeFile(path, bank.get(), kBankFileSize, [&] {
        debugTrace("saveFXB(): PRESET BANK FILE CREATED AT PATH", path);
    });
    switch (outcome.stage) {
    case SaveStage::CannotCreate:
        debugTrace("saveFXB(): COULD NOT CREATE PRESET BANK FILE AT PATH", path);
        return -10700;
    case SaveStage::ShortWrite:
        debugTrace("saveFXB(): preset bank file size WRITE invalid", outcome.written);
        return -10701;
    case SaveStage::Created:
        break;
    }
    return 0;
}

int32_t vst_effect::loadFXP() {
    char path[kPathSize];
    int32_t result = getUserPath(path, 3);
    if (result != 0) return result;

    std::unique_ptr<FxpProgramFile> record(new (std::nothrow) FxpProgramFile);
    if (!record) {
        debugTrace("loadFXP(): alloc preset buffer failed", kProgramFileSize);
        return -10800;
    }
    FileHandle file(std::fopen(path, "rb+"));
    if (!file) {
        debugTrace("loadFXP(): NO PRESET FILE AT PATH", path);
        return -1;
    }
    debugTrace("loadFXP(): PRESET FILE FOUND AT PATH", path);
    size_t got = readFully(file.get(), record.get(), kProgramFileSize);
    if (got < static_cast<size_t>(kProgramFileSize)) {
        debugTrace("loadFXP(): preset file SIZE invalid", static_cast<int32_t>(got));
        return -2;
    }
    file.reset();

    swapProgram(*record);
    int32_t failure = checkProgram(*record);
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
        copyFileName(name, record->name);
        normalizeZeroPadded(name, current);
        name[0] = (*programs)[current].name[0];
        setProgramName(name);
        for (int32_t p = 0; p < kNumParams; ++p)
            setParameter(p, record->values[p]);
    }
    notifyHost = tellHost;
    if (tellHost) {
        ioChanged();
        updateDisplay();
    }
    return 0;
}

int32_t vst_effect::saveFXP() {
    std::unique_ptr<FxpProgramFile> record(new (std::nothrow) FxpProgramFile);
    if (!record) {
        debugTrace("saveFXP(): alloc preset buffer failed", kProgramFileSize);
        return -10801;
    }
    std::memset(record.get(), 0, sizeof(FxpProgramFile));
    {
        auto lock = lockState();
        const ProgramRecord& stored = (*programs)[curProgram];
        fillProgramHeader(*record);
        fileNameOf(record->name, stored.name, curProgram);
        // The favourite slot belongs to this instance, not to the file.
        record->name[0] = ' ';
        record->name[1] = ' ';
        std::memcpy(record->values, stored.values, sizeof record->values);
    }
    swapProgram(*record);

    char path[kPathSize];
    int32_t result = getUserPath(path, 2);
    if (result != 0) return result;

    SaveOutcome outcome = writeWholeFile(path, record.get(), kProgramFileSize, [&] {
        debugTrace("saveFXP(): PRESET FILE CREATED AT PATH", path);
    });
    switch (outcome.stage) {
    case SaveStage::CannotCreate:
        debugTrace("saveFXP(): COULD NOT CREATE PRESET FILE AT PATH", path);
        return -10700;
    case SaveStage::ShortWrite:
        debugTrace("saveFXP(): file preset size WRITE invalid", outcome.written);
        return -10701;
    case SaveStage::Created:
        break;
    }
    return 0;
}

int32_t vst_effect::getUserPath(char* path, int32_t mode) {
    if (!path) {
        debugTrace("getUserPath(): NULL PATH PARAM");
        return -1;
    }
    if (!hostCanFileSelect) {
        debugTrace("getUserPath(): HOST CAN NOT DO openFileSelector");
        return -3;
    }
    if (mode < 0 || mode > 3) {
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
    select.command = (mode == 0 || mode == 2) ? kVstFileSave : kVstFileLoad;
    select.type = kVstFileType;
    select.nbFileTypes = 1;
    select.fileTypes = (mode <= 1) ? &types[0] : &types[1];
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
