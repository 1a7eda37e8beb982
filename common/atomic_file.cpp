#include "atomic_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <pthread.h>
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

bool AtomicFile::openStaging(std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = folder + "/.k27-stage-XXXXXX";
        fd_ = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0) {
        error = "cannot create a staging file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool AtomicFile::openInPlace(int flags, std::string& error) {
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of waiting for one, and
    // a device does not wait for a carrier. Writes block again once it is open.
    const int fd = ::open(target_.c_str(), flags | O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENXIO ? std::string("is a FIFO that no program reads from")
                               : std::string("cannot be written: ") + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 ||
        !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        ::close(fd);
        error = "is not a file that can be saved to";
        return false;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    targetFd_ = fd;
    targetIsFile_ = S_ISREG(st.st_mode);
    if (!openStaging(error)) {
        ::close(targetFd_);
        targetFd_ = -1;
        return false;
    }
    return true;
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
    // A link is followed: what it names is saved, in its own folder, and the link stays. A link
    // to nothing yet names the file to create.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        namespace fs = std::filesystem;
        std::error_code ec;
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved)) {
            target_ = resolved;
        } else {
            fs::path named = fs::weakly_canonical(path, ec);
            if (ec) {
                error = std::string("is a link that cannot be followed: ") + ec.message();
                return false;
            }
            target_ = named.string();
        }
    }
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            error = "is a folder";
            return false;
        }
        // A device or a FIFO is a destination, not a file to replace.
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return openInPlace(0, error);
        if (!S_ISREG(st.st_mode)) {
            error = S_ISSOCK(st.st_mode) ? "is a socket, not a file" : "is not a regular file";
            return false;
        }
        // Opened for writing in place, such a file would refuse; the rename alone would
        // replace it.
        if (existing == ExistingFile::Update && ::access(target_.c_str(), W_OK) != 0) {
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
        const int cause = errno;
        // A folder that takes no new file may still hold a file that can be written.
        if (exists && (cause == EACCES || cause == EPERM || cause == EROFS)) {
            std::string inPlaceError;
            if (openInPlace(0, inPlaceError)) return true;
        }
        error = "cannot create a file in folder " + folder + ": " + std::strerror(cause);
        return false;
    }
    fd_ = fd;
    temp_ = temp;
    slot_ = registerTemp(temp_);
    keepMode_ = existing == ExistingFile::Update;
    // An existing target keeps the permissions its owner gave it.
    if (keepMode_ && exists) (void)::fchmod(fd_, st.st_mode & 07777);
    return true;
}

bool AtomicFile::createFor(int descriptor, std::string& error) {
    discard();
    target_.clear();
    targetFd_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (targetFd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    // What the shell opened is the caller's: appended to or written at its place, never cut.
    targetIsFile_ = false;
    if (!openStaging(error)) {
        ::close(targetFd_);
        targetFd_ = -1;
        return false;
    }
    return true;
}

bool AtomicFile::copyToTarget(std::string& error) {
    // A reader that goes away must not end the program: SIGPIPE is held back for this thread
    // while the bytes go out, and taken if the write raised it.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);

    int cause = 0;
    bool ok = ::lseek(fd_, 0, SEEK_SET) == 0;
    if (!ok) cause = errno;
    off_t total = 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            cause = errno;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t n = ::write(targetFd_, buffer + done, size_t(got - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = false;
                cause = n < 0 ? errno : ENOSPC;
                break;
            }
            done += n;
        }
        total += got;
    }
    if (ok && targetIsFile_ && (::ftruncate(targetFd_, total) != 0 || ::fsync(targetFd_) != 0)) {
        ok = false;
        cause = errno;
    }
    if (!ok) error = std::string("cannot write: ") + std::strerror(cause);

    if (!wasPending) {
        const timespec none{0, 0};
        sigemptyset(&pending);
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE) == 1) (void)sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return ok;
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
    if (targetFd_ >= 0) {
        const bool ok = copyToTarget(error);
        const bool closed = ::close(targetFd_) == 0 || !targetIsFile_;
        targetFd_ = -1;
        if (ok && !closed) error = std::string("cannot write: ") + std::strerror(errno);
        discard();
        return ok && closed;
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
    if (targetFd_ >= 0) {
        ::close(targetFd_);
        targetFd_ = -1;
    }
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
