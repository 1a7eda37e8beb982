// Keeping a damaged file instead of overwriting it: the file moves to a name beside it that says
// when it was found damaged, so the user can still take what is left in it.
#pragma once

#include <ctime>
#include <string>

namespace k27 {

// The name a file at `path` gets when kept at `when`: path.damaged-YYYYMMDD-HHMMSS (local
// time), and with `attempt` > 0 a further -attempt.
std::string keptFileName(const std::string& path, std::time_t when, int attempt);

// Moves the file at `path` to keptFileName(path, now, n) with the first n that names nothing
// yet: an earlier kept file is never replaced. Returns the new path, or empty with `error` set
// (the file then stays where it was).
std::string keepDamagedFile(const std::string& path, std::string& error);

} // namespace k27
