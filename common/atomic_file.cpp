#include "atomic_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace k27 {

namespace {

// Temporary paths for the signal handler: fixed slots of fixed size, no allocation. A slot is
// claimed before its path is written and handed to the handler only once the path is complete.
constexpr int kSlots = 4;
constexpr size_t kPathMax = 4096;
enum SlotState : int { SlotFree, SlotClaimed, SlotReady };
struct Slot {
    std::atomic<int> state{SlotFree};
    char path[kPathMax];
};
std::array<Slot, kSlots> slots;

int registerTemp(const std::string& path) {
    if (path.size() >= kPathMax) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = SlotFree;
        if (!slots[i].state.compare_exchange_strong(expected, SlotClaimed)) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].state.store(SlotReady);
        return i;
    }
    return -1;
}

void unregisterTemp(int slot) {
    if (slot >= 0) slots[slot].state.store(SlotFree);
}

mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Numbers the temporary files of this process, so that two writers never pick the same name.
std::atomic<unsigned> tempCounter{0};

} // namespace

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool AtomicFile::create(const std::string& path, std::string& error, ExistingFile existing) {
    discard();
    target_ = path;
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) {
        error = "is a folder, not a file name";
        return false;
    }
    struct stat st;
    if (existing == ExistingFile::Replace) {
        if (stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            error = "is a folder";
            return false;
        }
    } else {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(target_, ec))) {
            fs::path resolved = fs::weakly_canonical(target_, ec);
            if (!ec) target_ = resolved.string();
        }
        // Opened for writing in place, such a file would refuse; the rename alone would
        // replace it.
        if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) {
            error = "may not be written to";
            return false;
        }
    }

    // A short name of its own in the target's folder: the same file system (so the rename is
    // atomic), and within the name-length limit even for the longest target names.
    const std::string folder = folderOf(target_);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + "/.k27-save-" + std::to_string(getpid()) + "-" +
               std::to_string(tempCounter.fetch_add(1)) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot create a file in folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    temp_ = temp;
    slot_ = registerTemp(temp_);
    keepMode_ = existing == ExistingFile::Update;
    // An existing target keeps the permissions its owner gave it.
    if (keepMode_ && ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd_, st.st_mode & 07777);
    return true;
}

bool AtomicFile::write(std::span<const uint8_t> bytes, size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

bool AtomicFile::commit(std::string& error) {
    renameFailed_ = false;
    if (fd_ < 0) {
        error = "nothing to write";
        return false;
    }
    // The data must be on disk before the rename makes it the target, or a crash could leave an
    // empty file under the target's name.
    if ((!keepMode_ && fchmod(fd_, 0666 & ~currentUmask()) != 0) || fsync(fd_) != 0) {
        error = std::string("cannot write: ") + std::strerror(errno);
        discard();
        return false;
    }
    if (close(fd_) != 0) {
        fd_ = -1;
        error = std::string("cannot write: ") + std::strerror(errno);
        discard();
        return false;
    }
    fd_ = -1;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = std::string("cannot replace the file: ") + std::strerror(errno);
        renameFailed_ = true;
        discard();
        return false;
    }
    unregisterTemp(slot_);
    slot_ = -1;
    temp_.clear();
    const int folderFd = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        (void)::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        unregisterTemp(slot_);
        slot_ = -1;
        temp_.clear();
    }
}

void discardAllTemporaryFiles() {
    for (Slot& s : slots)
        if (s.state.load() == SlotReady) unlink(s.path);
}

AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                      const std::function<void()>& created) {
    AtomicFile file;
    std::string error;
    if (!file.create(path, error, ExistingFile::Update)) return {AtomicWrite::CannotCreate, 0};
    if (created) created();
    size_t written = 0;
    if (!file.write(bytes, written)) return {AtomicWrite::ShortWrite, written};
    if (!file.commit(error))
        return {file.renameFailed() ? AtomicWrite::CannotCreate : AtomicWrite::ShortWrite, 0};
    return {AtomicWrite::Written, bytes.size()};
}

} // namespace k27
