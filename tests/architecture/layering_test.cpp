// The directions in which the parts of the tree may depend on each other, checked on the sources:
// every #include of a project header and every target_link_libraries entry naming a project
// target. A dependency against the rules fails here unless it stands in kKnownExceptions.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = K27_SOURCE_DIR;

// Which top-level folders a folder must not depend on.
struct Rule {
    std::string from;
    std::vector<std::string> forbidden;
};

const std::vector<Rule> kRules = {
    {"common", {"engine", "presets", "vst", "kit", "editor", "plugin", "core", "host", "tools"}},
    {"engine", {"presets", "vst", "kit", "editor", "plugin", "core", "host", "tools"}},
    {"presets", {"vst", "kit", "editor", "plugin", "core", "host", "tools"}},
    {"core", {"vst", "kit", "editor", "plugin", "host", "tools", "lv2", "lv2ui"}},
    {"lv2", {"vst", "kit", "editor", "plugin", "host", "tools", "lv2ui"}},
    {"lv2ui", {"vst", "plugin", "host", "tools"}},
    {"vst", {"engine", "plugin"}},
    {"kit", {"engine", "editor", "plugin"}},
    {"editor", {"plugin"}},
    {"tools", {"plugin"}},
    {"host", {"engine", "presets", "kit", "editor", "plugin", "core"}},
};

// Dependencies against the rules that are known and still to be undone, each as
// "file -> dependency" (a header for an include, a target for a link). Empty it as they go.
const std::set<std::string> kKnownExceptions = {};

std::string topFolder(const fs::path& relative) {
    return relative.empty() ? std::string() : relative.begin()->string();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The project file an include names, relative to the root, or empty for a system header: the
// including file's folder first, then the root, then the folders that export their own
// directory as an include path.
fs::path resolveInclude(const fs::path& file, const std::string& name) {
    for (const fs::path& base :
         {file.parent_path(), kRoot, kRoot / "common", kRoot / "resources"}) {
        const fs::path candidate = base / name;
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return fs::relative(fs::weakly_canonical(candidate), kRoot);
    }
    return {};
}

const std::vector<std::string>* forbiddenFor(const std::string& folder) {
    for (const Rule& r : kRules)
        if (r.from == folder) return &r.forbidden;
    return nullptr;
}

bool forbidden(const std::string& from, const std::string& to) {
    const std::vector<std::string>* list = forbiddenFor(from);
    return list && std::find(list->begin(), list->end(), to) != list->end();
}

struct Finding {
    std::string edge; // "file -> dependency"
    std::string why;  // "engine -> plugin"
};

std::vector<fs::path> sourceFiles() {
    std::vector<fs::path> files;
    for (const Rule& r : kRules) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(kRoot / r.from, ec);
             it != fs::recursive_directory_iterator(); ++it) {
            const std::string ext = it->path().extension().string();
            if (ext == ".cpp" || ext == ".h" || it->path().filename() == "CMakeLists.txt")
                files.push_back(it->path());
        }
    }
    return files;
}

std::vector<Finding> includeFindings() {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Finding> findings;
    for (const fs::path& file : sourceFiles()) {
        if (file.filename() == "CMakeLists.txt") continue;
        const fs::path relative = fs::relative(file, kRoot);
        const std::string from = topFolder(relative);
        std::istringstream lines(readFile(file));
        std::string line;
        std::smatch m;
        while (std::getline(lines, line)) {
            if (!std::regex_search(line, m, include)) continue;
            const fs::path target = resolveInclude(file, m[1].str());
            const std::string to = topFolder(target);
            if (!target.empty() && forbidden(from, to))
                findings.push_back(
                    {relative.string() + " -> " + target.string(), from + " -> " + to});
        }
    }
    return findings;
}

// Every project target and the top folder whose CMakeLists.txt defines it.
std::map<std::string, std::string> targetFolders() {
    static const std::regex definition(
        R"re(add_(?:library|executable)\s*\(\s*([A-Za-z0-9_.-]+))re");
    std::map<std::string, std::string> folders;
    for (auto it = fs::recursive_directory_iterator(kRoot);
         it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), kRoot);
        if (it->is_directory() && (topFolder(relative).rfind("build", 0) == 0 ||
                                   topFolder(relative).rfind(".", 0) == 0)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->path().filename() != "CMakeLists.txt") continue;
        const std::string text = readFile(it->path());
        for (std::sregex_iterator m(text.begin(), text.end(), definition), end; m != end; ++m)
            folders[(*m)[1].str()] = topFolder(relative);
    }
    return folders;
}

std::vector<Finding> linkFindings() {
    static const std::regex link(R"re(target_link_libraries\s*\(([^)]*)\))re");
    const std::map<std::string, std::string> folders = targetFolders();
    std::vector<Finding> findings;
    for (const fs::path& file : sourceFiles()) {
        if (file.filename() != "CMakeLists.txt") continue;
        const fs::path relative = fs::relative(file, kRoot);
        const std::string from = topFolder(relative);
        const std::string text = readFile(file);
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
            std::istringstream words((*m)[1].str());
            std::string word;
            words >> word; // the target that links
            while (words >> word) {
                const auto found = folders.find(word);
                if (found != folders.end() && forbidden(from, found->second))
                    findings.push_back(
                        {relative.string() + " -> " + word, from + " -> " + found->second});
            }
        }
    }
    return findings;
}

void expectOnlyKnown(const std::vector<Finding>& findings, std::set<std::string>& seen) {
    for (const Finding& f : findings) {
        seen.insert(f.edge);
        EXPECT_TRUE(kKnownExceptions.count(f.edge)) << f.why << " is not allowed: " << f.edge;
    }
}

TEST(Layering, IncludesAndLinksFollowTheDirections) {
    ASSERT_TRUE(fs::is_directory(kRoot / "engine")) << kRoot;
    std::set<std::string> seen;
    expectOnlyKnown(includeFindings(), seen);
    expectOnlyKnown(linkFindings(), seen);
    // An exception that no longer happens goes from the list, so that it cannot come back.
    for (const std::string& known : kKnownExceptions)
        EXPECT_TRUE(seen.count(known))
            << "no longer needed, remove from kKnownExceptions: " << known;
}

// The editor knows its plug-in only through the seam (editor/editor_seam.h): of the core it may
// see the meter cells alone, and nothing of the plug-in, the preset files or a face.
TEST(Layering, TheEditorSeesItsPlugInOnlyThroughTheSeam) {
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    const std::set<std::string> allowed = {"core/engine_meters.h", "presets/program_record.h"};
    int files = 0;
    for (auto it = fs::recursive_directory_iterator(kRoot / "editor");
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string ext = it->path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++files;
        std::istringstream lines(readFile(it->path()));
        std::string line;
        std::smatch m;
        while (std::getline(lines, line)) {
            if (!std::regex_search(line, m, include)) continue;
            const fs::path target = resolveInclude(it->path(), m[1].str());
            const std::string to = topFolder(target);
            if (to == "core" || to == "presets" || to == "plugin" || to == "lv2") {
                EXPECT_TRUE(allowed.count(target.string()))
                    << fs::relative(it->path(), kRoot).string() << " includes " << target.string();
            }
        }
    }
    EXPECT_GT(files, 0);
}

} // namespace
