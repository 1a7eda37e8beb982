// Files that appear at their path complete or not at all, saved as what is at the path asks.
//
// - Nothing or a regular file: the bytes go to a hidden temporary file in the target's folder
//   (same file system, so the final rename is atomic); commit() flushes it to disk and renames it
//   over the target. Anything that ends without commit() - an error, an exception, an
//   interrupted program - removes the temporary file, so a failed write never leaves a partial
//   file or destroys the one that was there.
// - A symbolic link: followed; the file it names is saved as above, in that file's folder, and
//   the link stays.
// - A character device (/dev/null, a terminal) or a FIFO: written in place, never replaced. A
//   FIFO that no program reads from is refused at once instead of waiting for a reader.
// - A writable file in a folder where no temporary file may be created (read-only folder):
//   written in place.
// - Anything else (a folder, a socket, a block device): refused.
// In place, the bytes first go to an unnamed staging file; the target receives them only at
// commit(), once the whole content is ready.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace k27 {

// What happens to a file that is already at the target path.
enum class ExistingFile {
    // The new file takes its place as a new file: the usual permissions (0666 less the umask).
    Replace,
    // The new content is saved as if the file were written in place: the file keeps its
    // permissions, and a file the user may not write to stays as it is (create() fails).
    Update,
};

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary (or staging) file for `target`. On failure error names the cause.
    bool create(const std::string& target, std::string& error,
                ExistingFile existing = ExistingFile::Replace);
    // For an open descriptor (standard output): staged, and written to it at commit().
    bool createFor(int descriptor, std::string& error);
    // Where write() and the caller's own writes go: seekable, whatever the target.
    int fd() const { return fd_; }
    // The file saved (the link's target when a link was followed).
    const std::string& target() const { return target_; }
    const std::string& tempPath() const { return temp_; }
    // True when the target is written in place rather than replaced.
    bool inPlace() const { return targetFd_ >= 0; }

    // All of `bytes` to the file; false (errno set) when the file system takes fewer, with
    // `written` saying how many it took.
    bool write(std::span<const uint8_t> bytes, size_t& written);
    // Replacing: fsync, close, rename, fsync of the folder; fails without touching the target.
    // In place: the staged bytes to the target (a regular file is cut to their length and
    // flushed); a failure may leave the target partly written.
    bool commit(std::string& error);
    // After a failed commit: true when only the rename failed (the bytes were on disk).
    bool renameFailed() const { return renameFailed_; }
    void discard();

  private:
    bool openInPlace(int flags, std::string& error);
    bool openStaging(std::string& error);
    bool copyToTarget(std::string& error);

    std::string target_;
    int targetFd_ = -1;         // in place: the target, open for writing
    bool targetIsFile_ = false; // in place: a regular file (cut and flushed at commit)
    std::string temp_;
    int fd_ = -1;
    int slot_ = -1;
    bool keepMode_ = false;
    bool renameFailed_ = false;
};

// Removes every temporary file still open; safe to call from a signal handler.
void discardAllTemporaryFiles();

// True when both paths name the same existing file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);

// The folder part of a path ("." for a bare file name).
std::string folderOf(const std::string& path);

// How far writeFileAtomically came.
enum class AtomicWrite {
    Written,      // the target holds the bytes
    CannotCreate, // refused, no temporary file, or the rename failed: the target is untouched
    ShortWrite,   // the file system took fewer bytes, or flushing failed (replacing: the
                  // target is untouched; in place: it may hold part of the bytes)
};

struct AtomicWriteResult {
    AtomicWrite outcome;
    size_t written; // bytes the temporary file took (ShortWrite); all of them when Written
};

// `bytes` as the complete new content of `path`, saved as ExistingFile::Update describes.
// `created` is called once the temporary file exists (callers trace that step in their words).
AtomicWriteResult writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                      const std::function<void()>& created = {});

} // namespace k27
