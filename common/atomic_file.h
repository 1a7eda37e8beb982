// Files that appear at their path complete or not at all.
//
// The bytes go to a hidden temporary file in the target's folder (same file system, so the final
// rename is atomic); commit() flushes it to disk and renames it over the target. Anything that
// ends without commit() - an error, an exception, an interrupted program - removes the temporary
// file, so a failed write never leaves a partial file or destroys the one that was there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace k27 {

// What happens to a file that is already at the target path.
enum class ExistingFile {
    // The new file takes its place as a new file: the usual permissions (0666 less the umask),
    // and a symbolic link at the path is replaced by the file.
    Replace,
    // The new content is saved as if the file were written in place: a symbolic link is followed
    // (the file it points to is replaced, the link stays), the file keeps its permissions, and a
    // file the user may not write to stays as it is (create() fails).
    Update,
};

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file for `target`. On failure error names the folder and the cause.
    bool create(const std::string& target, std::string& error,
                ExistingFile existing = ExistingFile::Replace);
    int fd() const { return fd_; }
    // The path the rename goes to (the link's target when a link was followed).
    const std::string& target() const { return target_; }
    const std::string& tempPath() const { return temp_; }

    // All of `bytes` to the file; false (errno set) when the file system takes fewer, with
    // `written` saying how many it took.
    bool write(std::span<const uint8_t> bytes, size_t& written);
    // fsync, close, rename, fsync of the folder. Fails without touching the target.
    bool commit(std::string& error);
    // After a failed commit: true when only the rename failed (the bytes were on disk).
    bool renameFailed() const { return renameFailed_; }
    void discard();

  private:
    std::string target_;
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
    CannotCreate, // no temporary file, or the rename failed: the target is untouched
    ShortWrite,   // the file system took fewer bytes, or flushing failed: the target is untouched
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
