// A file that appears at its path complete or not at all.
//
// The bytes go to a hidden temporary file in the target's folder (same file system, so the final
// rename is atomic); commit() flushes it to disk and renames it over the target. Anything that
// ends without commit() - an error, an exception, an interrupted render - removes the temporary
// file, so a failed run never leaves a partial file or destroys the one that was there.
#pragma once

#include <string>

namespace k27::render {

class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile() { discard(); }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside target. On failure error names the folder and the cause.
    bool create(const std::string& target, std::string& error);
    int fd() const { return fd_; }
    const std::string& target() const { return target_; }
    const std::string& tempPath() const { return temp_; }

    // fsync, close, give the file the usual permissions (0666 less the umask), rename.
    bool commit(std::string& error);
    void discard();

  private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
};

// Removes every temporary file still open; safe to call from a signal handler.
void discardAllTemporaryFiles();

// True when both paths name the same existing file (same device and inode).
bool sameFile(const std::string& a, const std::string& b);

// The folder part of a path ("." for a bare file name).
std::string folderOf(const std::string& path);

} // namespace k27::render
