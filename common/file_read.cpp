#include "file_read.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace k27 {

FileReadResult readRegularFile(const std::string& path, std::span<uint8_t> buffer) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return {errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Unreadable, 0,
                errno};
    // Opening some devices has effects of its own (a tape rewinds, a terminal becomes ours):
    // what is not a regular file is not opened at all.
    if (!S_ISREG(st.st_mode)) return {FileRead::NotAFile, 0, 0};
    // O_NONBLOCK: should the path have become a FIFO since the stat, the open does not wait for
    // a writer, and fstat below turns it away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {errno == ENOENT ? FileRead::Missing : FileRead::Unreadable, 0, errno};
    FileReadResult result{FileRead::Read};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {FileRead::NotAFile, 0, 0};
    }
    while (result.got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + result.got, buffer.size() - result.got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result = {FileRead::Unreadable, result.got, errno};
            break;
        }
        if (n == 0) break;
        result.got += static_cast<size_t>(n);
    }
    ::close(fd);
    return result;
}

} // namespace k27
