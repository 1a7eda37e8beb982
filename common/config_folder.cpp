/*
 * Builds the per-user folder path from XDG_CONFIG_HOME or HOME, returning an empty string when
 * neither gives one.
 */
#include "config_folder.h"

#include <cstdlib>

namespace k27 {

std::string configFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative value fails the leading '/' test, so HOME is used instead.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/K27";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/K27";
    return {};
}

} // namespace k27
