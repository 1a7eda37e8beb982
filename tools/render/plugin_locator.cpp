/*
 * Builds the ordered list of places where K27.so may be and returns the first that is a regular
 * file, resolved to an absolute path. Candidates come from the executable's own folder (found
 * through /proc/self/exe), then each folder of VST_PATH, then the home folder.
 */
#include "tools/render/plugin_locator.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace k27::render {

namespace {

constexpr const char* kModuleName = "K27.so";

std::string executableFolder() {
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so one byte is kept for the terminator; on failure
    // the folder is empty and the candidates based on it are skipped.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    buf[n] = '\0';
    std::string path(buf);
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::vector<std::string> pluginCandidates() {
    std::vector<std::string> out;
    const std::string here = executableFolder();
#if defined(K27_RENDER_BUILD_DIR) && defined(K27_PLUGIN_BUILD_PATH)
    // Running from the build tree: the module this build made.
    if (!here.empty() && here == K27_RENDER_BUILD_DIR) out.push_back(K27_PLUGIN_BUILD_PATH);
#endif
    if (!here.empty()) out.push_back(here + "/../lib/vst/" + kModuleName);
    if (const char* vstPath = std::getenv("VST_PATH")) {
        std::string list = vstPath;
        size_t start = 0;
        // Splits on colons, skipping empty entries such as those in "a::b" or after a trailing
        // colon; the loop ends after the piece that has no colon.
        while (start <= list.size()) {
            const size_t colon = list.find(':', start);
            const std::string dir =
                list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!dir.empty()) out.push_back(dir + "/" + kModuleName);
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        out.push_back(std::string(home) + "/.vst/" + kModuleName);
    return out;
}

std::string findPlugin() {
    for (const std::string& c : pluginCandidates())
        if (isFile(c)) {
            char resolved[PATH_MAX];
            // If realpath fails, the unresolved candidate is returned as it stands.
            return realpath(c.c_str(), resolved) ? std::string(resolved) : c;
        }
    return "";
}

std::string pluginSearchOrder() {
    return "--plugin PATH, else the K27.so of this build tree or install prefix "
           "(<prefix>/lib/vst/K27.so), else K27.so in each folder of VST_PATH, else "
           "~/.vst/K27.so";
}

} // namespace k27::render
