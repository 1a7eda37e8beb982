// The editor's settings, kept between sessions in a small text file of
// `key=value` lines:
//
//   size=150           100, 150 or 200 (per cent of the panel's size)
//   knobmode=linear    circular, relative or linear
//
// The file lives at $XDG_CONFIG_HOME/K27/settings, else at
// $HOME/.config/K27/settings. It is written whole and atomically, so another
// editor reading it at the same moment sees the old file or the new one.
//
// A damaged file is never fatal: every line is read on its own, and a line
// that is not `key=value`, a key of unknown spelling or a value a key does not
// take is skipped; the rest still counts. Lines of keys this version does not
// know (but that are well formed) are kept and written back, so an older
// editor does not wipe a newer one's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace k27 {

// Where the settings file is; empty when neither XDG_CONFIG_HOME nor HOME is
// set (then nothing is stored).
std::string editorSettingsPath();

class EditorSettings {
  public:
    // The settings in the file at `path`; none when it is missing or unreadable.
    static EditorSettings load(const std::string& path);
    // The settings parsed from the text of a settings file.
    static EditorSettings parse(std::string_view text);
    // Writes every setting to `path` (its folder is created); false on failure,
    // which leaves the file as it was.
    bool save(const std::string& path) const;
    std::string text() const; // the file's content

    // Per cent of the panel's size: 100, 150 or 200.
    std::optional<int32_t> sizePercent() const;
    void setSizePercent(int32_t percent); // other values are not stored
    // 0 circular, 1 relative circular, 2 linear (the kit's knob modes).
    std::optional<int32_t> knobMode() const;
    void setKnobMode(int32_t mode); // other values are not stored

    // Any key: its value, or null. set answers false (and stores nothing) for
    // a key or value the file could not hold.
    const std::string* get(std::string_view key) const;
    bool set(std::string_view key, std::string_view value);

  private:
    std::vector<std::pair<std::string, std::string>> entries; // in file order
};

} // namespace k27
