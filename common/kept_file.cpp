#include "kept_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace k27 {

std::string keptFileName(const std::string& path, std::time_t when, int attempt) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string name = path + ".damaged-" + stamp;
    if (attempt > 0) {
        name += '-';
        name += std::to_string(attempt);
    }
    return name;
}

std::string keepDamagedFile(const std::string& path, std::string& error) {
    const std::time_t now = std::time(nullptr);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string kept = keptFileName(path, now, attempt);
        // RENAME_NOREPLACE: a kept file of the same second stays; the next number is tried.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0)
            return kept;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) {
            error = std::strerror(errno);
            return {};
        }
        // A file system without that rename: a second name (which fails on an existing one),
        // then the first name goes.
        if (::link(path.c_str(), kept.c_str()) == 0) {
            ::unlink(path.c_str());
            return kept;
        }
        if (errno == EEXIST) continue;
        error = std::strerror(errno);
        return {};
    }
    error = "too many kept files of the same second";
    return {};
}

} // namespace k27
