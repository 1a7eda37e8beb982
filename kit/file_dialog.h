// FileDialog: the kit's own file chooser, for hosts that select no files for
// a plug-in.
//
// It shows one folder: its path at the top, the caller's shortcuts on the
// left (home, a preset folder, the last folder used...), and on the right ".."
// (unless at the root), the folders and the files with the caller's extension,
// folders first, each group sorted without regard to case; hidden entries
// (a leading dot) are left out. Saving adds a name field; the extension is
// added to a name that lacks it, and an existing file is replaced only after
// a confirmation. A folder that cannot be read shows why instead of entries.
//
// Keys: Up/Down/Home/End move the selection (saving: Home/End edit the name); Enter opens
// the selected folder, or chooses the selected file (saving: saves under the
// typed name unless a folder is selected); Backspace goes up (saving: edits
// the name, and goes up only while the name is empty); Escape cancels; typed
// characters jump to the first entry starting with them (saving: they type the
// name). Mouse: a click selects (a shortcut: goes there), a double click opens
// or chooses, the wheel scrolls, the buttons do what they say.
//
// The dialog is a picture and a state machine: it draws itself through a
// CDrawContext into its own image at its scale (1, 1.5, 2...) and takes
// events in its own pixel coordinates. A CFrame shows it in a window of its
// own (kit/cframe.h: openFileDialog) and pumps its events from its idle; the
// dialog never blocks and throws nothing (listing errors are shown).
//
// Threads: the UI thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/ctypes.h"

typedef struct _cairo_surface cairo_surface_t;

class CDrawContext;
class CTextEdit;

namespace k27::kit {

struct FileDialogShortcut {
    std::string label;
    std::filesystem::path folder;
};

struct FileDialogOptions {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    std::string title;                         // the window's title, e.g. "Load Preset Bank"
    std::string extension;                     // without the dot, e.g. "fxb"; matched without case
    std::filesystem::path folder;              // where to start (the nearest existing parent)
    std::string name;                          // saving: the name offered at first
    std::vector<FileDialogShortcut> shortcuts; // in the order shown
    double scale = 1.0;                        // 1, 1.5, 2...: pixels per layout unit
};

// The chosen file, or nothing when the user cancelled.
using FileDialogResult = std::optional<std::filesystem::path>;
using FileDialogCallback = std::function<void(const FileDialogResult&)>;

class FileDialog {
  public:
    // Layout units (pixels at scale 1).
    static constexpr CCoord kWidth = 480;
    static constexpr CCoord kHeight = 340;
    static constexpr CCoord kRowHeight = 18;
    static constexpr int32_t kDoubleClickTicks = 400; // ms between the presses of a double click

    explicit FileDialog(FileDialogOptions options);
    ~FileDialog();
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    const FileDialogOptions& getOptions() const { return options; }

    // ---- state ----
    struct Entry {
        std::string name;
        enum class Kind { Parent, Folder, File } kind;
    };
    const std::filesystem::path& getFolder() const { return folder; }
    const std::vector<Entry>& getEntries() const { return entries; }
    // A listing problem shown instead of entries ("" when none).
    const std::string& getMessage() const { return message; }
    int32_t getSelection() const { return selection; } // -1 for none
    std::string getName() const;                       // saving: the name field's text
    // True while asking whether to replace an existing file.
    bool isConfirming() const { return confirming.has_value(); }
    // Finished: the result is ready for the owner to collect.
    bool isDone() const { return done; }
    const FileDialogResult& getResult() const { return result; }

    // Goes to `folder` and lists it (selection: none, or `select` if listed).
    void setFolder(const std::filesystem::path& folder, const std::string& select = {});
    void cancel(); // done, without a result

    // ---- events (dialog pixels; time in ms of any steady clock) ----
    void onMouseDown(const CPoint& where, int32_t buttons, int32_t time);
    void onWheel(const CPoint& where, float distance);
    // 1 used, -1 not.
    int32_t onKeyDown(const CKeyCode& key);

    // ---- picture ----
    CCoord pixelWidth() const;
    CCoord pixelHeight() const;
    // The picture (RGB24, pixelWidth x pixelHeight), redrawn when stale.
    cairo_surface_t* getSurface();
    // True once after each change of the picture (the platform shows it again).
    bool takeChanged();

    // Where things lie, in dialog pixels (for tests and the platform).
    CRect entryRect(int32_t index) const; // empty when scrolled out of sight
    CRect shortcutRect(int32_t index) const;
    enum class Button { Cancel, Accept, Yes, No };
    CRect buttonRect(Button button) const;

  private:
    void listFolder();
    void select(int32_t index);
    void activate(int32_t index); // Enter or a double click on an entry
    void accept();                // the accept button or Enter without a folder selected
    void chooseFile(const std::filesystem::path& path);
    void finish(FileDialogResult chosen);
    void goUp();
    void typeToFind(int32_t character);
    int32_t visibleRows() const;
    void changed() { stale = true; }
    void render();
    CRect scaled(const CRect& r) const;
    CPoint unscaled(const CPoint& p) const;
    CRect listRect() const;               // layout units
    CRect nameRect() const;               // layout units
    CRect buttonBox(Button button) const; // layout units
    CRect confirmBox() const;             // layout units

    FileDialogOptions options;
    std::filesystem::path folder;
    std::vector<Entry> entries;
    std::string message;
    int32_t selection = -1;
    int32_t firstRow = 0; // scroll position of the list
    std::optional<std::filesystem::path> confirming;
    bool done = false;
    FileDialogResult result;
    CTextEdit* nameField = nullptr; // saving only
    std::string notice;             // a short word under the list (a bad name...)
    // type to find
    std::string typed;
    int32_t lastTypedTick = 0;
    // double click
    int32_t lastPressTime = 0;
    int32_t lastPressRow = -2;
    // picture
    cairo_surface_t* surface = nullptr;
    bool stale = true;
    bool shownChange = true;
};

} // namespace k27::kit
