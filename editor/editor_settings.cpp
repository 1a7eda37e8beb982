/*
 * Holds the editor's settings as key and value pairs in file order and moves them between text and
 * the settings file. parse splits text into lines, trims each side of the first '=', and passes
 * the pair through set, which keeps only pairs that pass validKey, validValue and acceptable; load
 * reads at most kMaxFileBytes and hands them to parse. text writes the entries back one per line,
 * and save writes that text with writeFileAtomically after creating the folder. The typed size and
 * knob mode accessors map onto the same entries through get and set.
 */
#include "editor/editor_settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>

#include "common/atomic_file.h"
#include "common/config_folder.h"

namespace k27 {

namespace {

// No settings file has any business being larger; a larger one is read only
// this far.
constexpr size_t kMaxFileBytes = 64 * 1024;
// A longer key or value makes the whole line invalid, so it is skipped rather than cut short.
constexpr size_t kMaxKey = 64;
constexpr size_t kMaxValue = 4096;

constexpr const char* kSizeKey = "size";
constexpr const char* kKnobModeKey = "knobmode";
constexpr std::string_view kKnobModes[] = {"circular", "relative", "linear"};

// Keys are lower case only: a line "Size=150" is skipped as a whole.
bool validKey(std::string_view key) {
    if (key.empty() || key.size() > kMaxKey) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    });
}

// Printable text: no control characters (UTF-8 sequences pass byte by byte).
bool validValue(std::string_view value) {
    // An empty value passes, but a tab or newline inside one does not, which also keeps text() to
    // exactly one line per entry.
    if (value.size() > kMaxValue) return false;
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x20 && b != 0x7F;
    });
}

// Only a trailing '\r' is cut, so lines of a file with CRLF endings parse like LF ones.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Whether a known key takes the value; unknown keys take any valid value.
bool acceptable(std::string_view key, std::string_view value) {
    // Exact spelling only: "150.0" or "0150" is refused.
    if (key == kSizeKey) return value == "100" || value == "150" || value == "200";
    if (key == kKnobModeKey)
        return std::find(std::begin(kKnobModes), std::end(kKnobModes), value) !=
               std::end(kKnobModes);
    return true;
}

// mkdir -p for the folder of a settings file; private to the user, as the
// base folder for settings should be.
bool makeFolders(const std::string& folder) {
    // The recursion ends on one of these or on a folder that stat finds.
    if (folder.empty() || folder == "." || folder == "/") return true;
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!makeFolders(folderOf(folder))) return false;
    // EEXIST lets another process create the same folder between stat and mkdir without failing
    // the save.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string editorSettingsPath() {
    const std::string folder = configFolder();
    return folder.empty() ? folder : folder + "/settings";
}

EditorSettings EditorSettings::parse(std::string_view text) {
    EditorSettings settings;
    if (text.size() > kMaxFileBytes) text = text.substr(0, kMaxFileBytes);
    // Example: "  size = 150\r\n" gives key "size" and value "150"; a line with no '=' is skipped,
    // and a repeated key replaces the earlier value in the earlier one's place.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue; // blank, a comment or garbage
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (!validKey(key) || !validValue(value) || !acceptable(key, value)) continue;
        settings.set(key, value);
    }
    return settings;
}

EditorSettings EditorSettings::load(const std::string& path) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // Reads into a buffer of the limit's size; gcount then gives how many bytes arrived, so a
    // 20-byte file leaves a 20-character string.
    std::string text(kMaxFileBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return parse(text);
}

std::string EditorSettings::text() const {
    std::string out;
    for (const auto& [key, value] : entries)
        out += key + "=" + value + "\n";
    return out;
}

bool EditorSettings::save(const std::string& path) const {
    if (path.empty() || !makeFolders(folderOf(path))) return false;
    const std::string content = text();
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size());
    return writeFileAtomically(path, bytes).outcome == AtomicWrite::Written;
}

const std::string* EditorSettings::get(std::string_view key) const {
    for (const auto& entry : entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

bool EditorSettings::set(std::string_view key, std::string_view value) {
    // A value with spaces at either end is refused because parse would trim them on the next load,
    // so what is stored reads back unchanged.
    if (!validKey(key) || !validValue(value) || value != trimmed(value) || !acceptable(key, value))
        return false;
    for (auto& entry : entries)
        if (entry.first == key) {
            entry.second = value;
            return true;
        }
    entries.emplace_back(key, value);
    return true;
}

std::optional<int32_t> EditorSettings::sizePercent() const {
    const std::string* v = get(kSizeKey);
    if (v == nullptr) return std::nullopt;
    // acceptable lets only "100", "150" or "200" into this key, so atoi sees one of those.
    return static_cast<int32_t>(std::atoi(v->c_str()));
}

void EditorSettings::setSizePercent(int32_t percent) {
    set(kSizeKey, std::to_string(percent));
}

std::optional<int32_t> EditorSettings::knobMode() const {
    const std::string* v = get(kKnobModeKey);
    if (v == nullptr) return std::nullopt;
    // The position in kKnobModes is the mode: "linear" gives 2.
    for (int32_t i = 0; i < 3; ++i)
        if (*v == kKnobModes[i]) return i;
    return std::nullopt;
}

void EditorSettings::setKnobMode(int32_t mode) {
    if (mode >= 0 && mode < 3) set(kKnobModeKey, kKnobModes[mode]);
}

} // namespace k27
