/*
 * Makes a file appear at its path in one step. create() opens a hidden temporary file with mkstemp
 * beside the target, and the caller writes through fd(). commit() syncs the file, sets its
 * permissions and renames it over the target. discard(), run on any failure and by the destructor,
 * closes and unlinks it. Each temporary path is also copied into a fixed table of four slots, so
 * discardAllTemporaryFiles() can unlink leftovers from a signal handler without allocating.
 */
#include "tools/render/atomic_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace k27::render {

namespace {

// Temporary paths for the signal handler: fixed slots of fixed size, no allocation.
constexpr int kSlots = 4;
constexpr size_t kPathMax = 4096;
// A slot's path counts only while used is true; the flag is stored after the copy, so a handler
// that sees it set finds a complete path.
struct Slot {
    std::atomic<bool> used{false};
    char path[kPathMax];
};
std::array<Slot, kSlots> slots;

// Takes the first free slot and returns its index, or -1 when the path with its terminator does
// not fit or all four slots are in use; the file is then not in the table.
int registerTemp(const std::string& path) {
    if (path.size() >= kPathMax) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].used.load()) continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].used.store(true);
        return i;
    }
    return -1;
}

void unregisterTemp(const std::string& path) {
    for (Slot& s : slots)
        if (s.used.load() && path == s.path) s.used.store(false);
}

// umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t currentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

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

bool AtomicFile::create(const std::string& target, std::string& error) {
    discard();
    target_ = target;
    const std::string folder = folderOf(target);
    const size_t slash = target.find_last_of('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) {
        error = "is a folder, not a file name";
        return false;
    }
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "is a folder";
        return false;
    }
    // For "out/mix.wav" the pattern is "out/.mix.wav.k27-XXXXXX"; mkstemp overwrites the six X in
    // place, hence the writable copy with its terminator.
    std::string pattern = folder + "/." + base + ".k27-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const int fd = mkstemp(buf.data());
    if (fd < 0) {
        error = "cannot create a file in folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    temp_ = buf.data();
    registerTemp(temp_);
    return true;
}

bool AtomicFile::commit(std::string& error) {
    if (fd_ < 0) {
        error = "nothing to write";
        return false;
    }
    // fsync puts the bytes on disk before the rename makes the name point to them.
    if (fchmod(fd_, 0666 & ~currentUmask()) != 0 || fsync(fd_) != 0) {
        error = std::string("cannot write: ") + std::strerror(errno);
        discard();
        return false;
    }
    if (close(fd_) != 0) {
        // The descriptor is unusable even when close fails, so it is marked closed before
        // discard(), which then only unlinks.
        fd_ = -1;
        error = std::string("cannot write: ") + std::strerror(errno);
        discard();
        return false;
    }
    fd_ = -1;
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = std::string("cannot replace the file: ") + std::strerror(errno);
        discard();
        return false;
    }
    unregisterTemp(temp_);
    temp_.clear();
    return true;
}

void AtomicFile::discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        unregisterTemp(temp_);
        temp_.clear();
    }
}

void discardAllTemporaryFiles() {
    for (Slot& s : slots)
        if (s.used.load()) unlink(s.path);
}

} // namespace k27::render
