// The kit's file dialog offscreen: what it lists, the keyboard and mouse
// paths to a file, saving with the extension and the overwrite question, and
// the result reaching the caller through the frame's idle.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/file_dialog.h"
#include "kit_test_support.h"

using namespace kittest;
using k27::kit::FileDialog;
using k27::kit::FileDialogOptions;
namespace fs = std::filesystem;

namespace {

using Kind = FileDialog::Entry::Kind;

// These give a virtual key with no character, or a character with no virtual key, which is how the
// dialog tells navigation keys from typed text.
CKeyCode keyOf(CVirtualKey virt) {
    return CKeyCode{0, virt, 0};
}
CKeyCode charOf(char c) {
    return CKeyCode{c, kVKeyNone, 0};
}

class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the Xs in place, giving each test its own folder. The tree mixes case
        // in names and extensions, and adds hidden entries, a .fxp file, a .txt file and a nested
        // folder.
        char pattern[] = "/tmp/k27-file-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* d : {"beta", "Alpha", ".hidden", "beta/inner"})
            fs::create_directory(root / d);
        for (const char* f : {"zeta.FXB", "apple.fxb", "Banana.fxb", "cherry.fxp", "notes.txt",
                              ".secret.fxb", "beta/inner.fxb", "apricot.fxb"})
            std::ofstream(root / f) << "x";
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps cleanup from throwing if the folder is already gone.
        fs::remove_all(root, ec);
    }

    FileDialogOptions options(FileDialogOptions::Mode mode, const char* extension = "fxb") {
        FileDialogOptions o;
        o.mode = mode;
        o.extension = extension;
        o.folder = root;
        o.title = "test";
        return o;
    }
    static std::vector<std::string> names(const FileDialog& d) {
        std::vector<std::string> out;
        for (const auto& e : d.getEntries())
            out.push_back(e.name);
        return out;
    }
    static std::string selected(const FileDialog& d) {
        // An empty string stands for no selection, which getSelection reports as -1.
        return d.getSelection() < 0 ? "" : d.getEntries()[d.getSelection()].name;
    }
    static void keys(FileDialog& d, std::initializer_list<CKeyCode> codes) {
        for (const CKeyCode& k : codes)
            d.onKeyDown(k);
    }
    static void type(FileDialog& d, const char* text) {
        for (const char* p = text; *p; ++p)
            d.onKeyDown(charOf(*p));
    }

    fs::path root;
};

} // namespace

TEST_F(FileDialogTest, ListsFoldersThenFilesOfTheExtensionSortedWithoutCase) {
    struct Case {
        const char* extension;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"fxb", {"..", "Alpha", "beta", "apple.fxb", "apricot.fxb", "Banana.fxb", "zeta.FXB"}},
        {"FXP", {"..", "Alpha", "beta", "cherry.fxp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        FileDialog dialog(options(FileDialogOptions::Mode::Open, c.extension));
        EXPECT_EQ(dialog.getFolder(), root);
        EXPECT_EQ(names(dialog), c.expected);
        EXPECT_EQ(dialog.getEntries()[0].kind, Kind::Parent);
        EXPECT_EQ(dialog.getEntries()[1].kind, Kind::Folder);
        EXPECT_EQ(dialog.getEntries().back().kind, Kind::File);
        EXPECT_EQ(dialog.getSelection(), -1);
        EXPECT_TRUE(dialog.getMessage().empty());
    }

    // A start folder that is gone opens the nearest one that exists; the root has no "..".
    FileDialogOptions gone = options(FileDialogOptions::Mode::Open);
    // Only beta exists on this path, so the dialog climbs two missing levels to reach it.
    gone.folder = root / "beta" / "removed" / "deeper";
    FileDialog dialog(gone);
    EXPECT_EQ(dialog.getFolder(), root / "beta");
    EXPECT_EQ(names(dialog), (std::vector<std::string>{"..", "inner", "inner.fxb"}));
    dialog.setFolder("/");
    EXPECT_NE(dialog.getEntries().front().kind, Kind::Parent);

    // A folder that cannot be listed says why, with nothing to choose, and throws nothing.
    dialog.setFolder(root / "notes.txt");
    EXPECT_NE(dialog.getMessage().find("Cannot read this folder"), std::string::npos)
        << dialog.getMessage();
    EXPECT_EQ(names(dialog), (std::vector<std::string>{".."}));
    dialog.onKeyDown(keyOf(kVKeyBack));
    EXPECT_EQ(dialog.getFolder(), root);
}

TEST_F(FileDialogTest, KeyboardPathIntoAFolderUpAgainAndTypeToFind) {
    // The tick counter is static so that the capture-free lambda can read it. The test moves it
    // forward by hand to make pauses.
    static int32_t now = 0;
    k27::kit::setTickSource([] { return now; });
    FileDialog dialog(options(FileDialogOptions::Mode::Open));

    // From no selection, the first Down selects index 0, "..". Three Downs therefore reach index
    // 2, beta.
    keys(dialog, {keyOf(kVKeyDown), keyOf(kVKeyDown), keyOf(kVKeyDown)});
    EXPECT_EQ(selected(dialog), "beta");
    dialog.onKeyDown(keyOf(kVKeyReturn));
    EXPECT_EQ(dialog.getFolder(), root / "beta");
    EXPECT_EQ(dialog.getSelection(), -1);
    dialog.onKeyDown(keyOf(kVKeyBack));
    EXPECT_EQ(dialog.getFolder(), root);
    EXPECT_EQ(selected(dialog), "beta") << "back up, the folder left is selected";
    // Four Ups from index 2 stop at index 0 rather than wrapping around.
    keys(dialog, {keyOf(kVKeyUp), keyOf(kVKeyUp), keyOf(kVKeyUp), keyOf(kVKeyUp)});
    EXPECT_EQ(selected(dialog), "..");
    dialog.onKeyDown(keyOf(kVKeyEnd));
    EXPECT_EQ(selected(dialog), "zeta.FXB");

    // Type to find: a letter jumps to the next entry starting with it (any case), again to the
    // one after; quick letters make a prefix; a pause starts over.
    struct Step {
        char c;
        int32_t pause;
        const char* expected;
    };
    // Worked trace over the entries "..", Alpha, beta, apple, apricot, Banana, zeta. From zeta,
    // 'a' wraps forward to Alpha. A quick second 'a' moves on to apple, and after a pause 'a'
    // moves on to apricot. 'b' finds Banana, and then a quick 'e' makes the prefix "be", which
    // wraps to beta. 'z' finds zeta, and 'q' matches nothing, so the selection stays.
    const Step steps[] = {{'a', 2000, "Alpha"},       {'a', 100, "apple.fxb"},
                          {'a', 2000, "apricot.fxb"}, {'b', 2000, "Banana.fxb"},
                          {'e', 100, "beta"},         {'z', 2000, "zeta.FXB"},
                          {'q', 2000, "zeta.FXB"}};
    for (const Step& s : steps) {
        now += s.pause;
        dialog.onKeyDown(charOf(s.c));
        EXPECT_EQ(selected(dialog), s.expected) << s.c;
    }
    // The tick source is reset so later tests use the default clock.
    k27::kit::setTickSource(nullptr);

    EXPECT_FALSE(dialog.isDone());
    dialog.onKeyDown(keyOf(kVKeyReturn)); // a file: chosen
    ASSERT_TRUE(dialog.isDone());
    EXPECT_EQ(dialog.getResult(), root / "zeta.FXB");
    // Once the dialog is done, onKeyDown returns -1 and changes nothing.
    EXPECT_EQ(dialog.onKeyDown(keyOf(kVKeyUp)), -1) << "done: keys go nowhere";
}

TEST_F(FileDialogTest, MouseSelectsOpensFoldersAndChoosesWithADoubleClickOrTheButton) {
    FileDialogOptions o = options(FileDialogOptions::Mode::Open);
    o.shortcuts = {{"Home", root / "beta"}, {"Presets", root}};
    FileDialog dialog(o);
    const auto centre = [](const CRect& r) {
        return CPoint(r.left + r.width() / 2, r.top + r.height() / 2);
    };
    // Pressing a shortcut opens its folder.
    dialog.onMouseDown(centre(dialog.shortcutRect(0)), kLButton, 0);
    EXPECT_EQ(dialog.getFolder(), root / "beta");
    dialog.onMouseDown(centre(dialog.shortcutRect(1)), kLButton, 0);
    EXPECT_EQ(dialog.getFolder(), root);

    // Two presses on a folder: far apart they select, close together they open it.
    dialog.onMouseDown(centre(dialog.entryRect(2)), kLButton, 1000);
    dialog.onMouseDown(centre(dialog.entryRect(2)), kLButton, 1000 + 1000);
    EXPECT_EQ(dialog.getFolder(), root);
    EXPECT_EQ(selected(dialog), "beta");
    dialog.onMouseDown(centre(dialog.entryRect(2)), kLButton, 2000 + FileDialog::kDoubleClickTicks);
    EXPECT_EQ(dialog.getFolder(), root / "beta");
    // Inside beta, index 2 is inner.fxb. This press at 5000 is far from the last one, so it only
    // selects.
    dialog.onMouseDown(centre(dialog.entryRect(2)), kLButton, 5000);
    EXPECT_EQ(selected(dialog), "inner.fxb");
    EXPECT_FALSE(dialog.isDone());
    dialog.onMouseDown(centre(dialog.buttonRect(FileDialog::Button::Accept)), kLButton, 9000);
    ASSERT_TRUE(dialog.isDone());
    EXPECT_EQ(dialog.getResult(), root / "beta" / "inner.fxb");

    // A long list scrolls to keep the selection in sight, and with the wheel.
    fs::create_directory(root / "many");
    for (int i = 0; i < 40; ++i)
        std::ofstream(root / "many" / ("p" + std::to_string(100 + i) + ".fxb")) << "x";
    FileDialog many(o);
    many.setFolder(root / "many");
    // The list holds 40 files plus "..", so last is 40.
    const int32_t last = static_cast<int32_t>(many.getEntries().size()) - 1;
    // An empty rect means the row is scrolled out of sight.
    EXPECT_TRUE(many.entryRect(last).isEmpty()) << "more entries than rows";
    many.onKeyDown(keyOf(kVKeyEnd));
    EXPECT_FALSE(many.entryRect(last).isEmpty());
    EXPECT_TRUE(many.entryRect(0).isEmpty());
    many.onKeyDown(keyOf(kVKeyHome));
    EXPECT_FALSE(many.entryRect(0).isEmpty());
    const CPoint inList = centre(many.entryRect(1));
    // One notch of -1 scrolls down three rows: row 3 becomes the top row and row 2 goes out of
    // sight. The point that held row 1 now holds row 4.
    many.onWheel(inList, -1.0f);
    EXPECT_TRUE(many.entryRect(2).isEmpty());
    EXPECT_FALSE(many.entryRect(3).isEmpty());
    many.onMouseDown(inList, kLButton, 0); // the row now under the pointer
    EXPECT_EQ(many.getSelection(), 4);
    // Scrolling up stops at the top instead of going past row 0.
    many.onWheel(inList, 5.0f);
    EXPECT_FALSE(many.entryRect(0).isEmpty()) << "no further than the top";

    FileDialog cancelled(o);
    cancelled.onMouseDown(centre(cancelled.buttonRect(FileDialog::Button::Cancel)), kLButton, 0);
    EXPECT_TRUE(cancelled.isDone());
    // Cancel finishes the dialog with an empty result.
    EXPECT_FALSE(cancelled.getResult().has_value());
}

TEST_F(FileDialogTest, SavingAddsTheExtensionAndAsksBeforeReplacing) {
    struct Case {
        const char* typed;
        const char* expected; // relative to root; "" = not done
        const char* notice;
    };
    // A name without the extension gets .fxb added, while one that already ends in it, in any
    // case, is kept as typed. "my.bank" counts as having a different extension, so .fxb is still
    // added. An empty name and a name with a slash do not finish the dialog.
    const Case cases[] = {
        {"mybank", "mybank.fxb", ""},   {"mybank.FXB", "mybank.FXB", ""},
        {"my.bank", "my.bank.fxb", ""}, {"", "", "Type a name"},
        {"a/b", "", "cannot hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FileDialogOptions o = options(FileDialogOptions::Mode::Save);
        o.name = "offered";
        FileDialog dialog(o);
        EXPECT_EQ(dialog.getName(), "offered");
        dialog.onKeyDown(keyOf(kVKeyBack)); // the offered name is all selected: gone
        type(dialog, c.typed);
        dialog.onKeyDown(keyOf(kVKeyReturn));
        // A non-empty expected path means the dialog must be done.
        EXPECT_EQ(dialog.isDone(), *c.expected != 0);
        if (*c.expected) {
            EXPECT_EQ(dialog.getResult(), root / c.expected);
        }
        EXPECT_FALSE(dialog.isConfirming());
    }

    // An existing name: a question first. No (Escape, 'n', the Keep button) goes back to the
    // dialog; yes (Enter, 'y', the Replace button) chooses the file.
    struct Answer {
        const char* name;
        std::vector<CKeyCode> keys;
        bool replaced;
    };
    // Escape and 'n' answer no, while Return and 'y' answer yes. Down is not an answer, so for it
    // the test checks only that the dialog is not done.
    const Answer answers[] = {
        {"apple", {keyOf(kVKeyEscape)}, false}, {"apple.fxb", {charOf('n')}, false},
        {"APPLE", {keyOf(kVKeyReturn)}, true},  {"apple", {charOf('y')}, true},
        {"apple", {keyOf(kVKeyDown)}, false},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        FileDialog dialog(options(FileDialogOptions::Mode::Save));
        type(dialog, a.name);
        dialog.onKeyDown(keyOf(kVKeyReturn));
        // On a file system that tells case apart, no APPLE.fxb exists, so Return chooses it at
        // once without a question.
        if (std::string(a.name) == "APPLE" && !dialog.isConfirming()) {
            // A file system that tells case apart has no APPLE.fxb: nothing to replace.
            EXPECT_EQ(dialog.getResult(), root / "APPLE.fxb");
            continue;
        }
        ASSERT_TRUE(dialog.isConfirming());
        EXPECT_FALSE(dialog.isDone());
        for (const CKeyCode& k : a.keys)
            dialog.onKeyDown(k);
        EXPECT_EQ(dialog.isDone(), a.replaced);
        if (a.replaced) {
            // On a file system that ignores case, "APPLE" confirms the existing file, and the
            // result is expected as apple.fxb.
            EXPECT_EQ(dialog.getResult(), root / "apple.fxb");
        }
        if (!a.replaced && a.keys[0].virt != kVKeyDown) {
            EXPECT_FALSE(dialog.isConfirming());
            EXPECT_EQ(dialog.getName(), a.name) << "the name stays for another try";
        }
    }

    // The buttons of the question; picking a file in the list gives its name; a folder
    // selected takes Enter into it; Backspace on an empty name goes up.
    FileDialog dialog(options(FileDialogOptions::Mode::Save));
    const auto press = [&](FileDialog::Button b) {
        const CRect r = dialog.buttonRect(b);
        // The press lands 2 pixels inside the button's top-left corner.
        dialog.onMouseDown(CPoint(r.left + 2, r.top + 2), kLButton, 0);
    };
    // Four Downs reach index 3. In Save mode, selecting a file copies its name into the name
    // field.
    keys(dialog, {keyOf(kVKeyDown), keyOf(kVKeyDown), keyOf(kVKeyDown), keyOf(kVKeyDown)});
    EXPECT_EQ(selected(dialog), "apple.fxb");
    EXPECT_EQ(dialog.getName(), "apple.fxb");
    press(FileDialog::Button::Accept);
    ASSERT_TRUE(dialog.isConfirming());
    // No leaves the question and goes back to the dialog. A second Accept asks again, and then Yes
    // finishes.
    press(FileDialog::Button::No);
    EXPECT_FALSE(dialog.isConfirming());
    press(FileDialog::Button::Accept);
    press(FileDialog::Button::Yes);
    ASSERT_TRUE(dialog.isDone());
    EXPECT_EQ(dialog.getResult(), root / "apple.fxb");

    FileDialog into(options(FileDialogOptions::Mode::Save));
    // With beta selected and the name still empty, Return opens the folder rather than saving.
    keys(into, {keyOf(kVKeyDown), keyOf(kVKeyDown), keyOf(kVKeyDown), keyOf(kVKeyReturn)});
    EXPECT_EQ(into.getFolder(), root / "beta");
    type(into, "x");
    // The first Backspace removes the typed "x". Only the second, on an empty name, goes up a
    // folder.
    into.onKeyDown(keyOf(kVKeyBack));
    EXPECT_EQ(into.getFolder(), root / "beta") << "Backspace edits a name first";
    into.onKeyDown(keyOf(kVKeyBack));
    EXPECT_EQ(into.getFolder(), root);
    type(into, "beta");
    into.onKeyDown(keyOf(kVKeyReturn));
    EXPECT_EQ(into.getFolder(), root / "beta") << "the name of a folder goes there";
    EXPECT_FALSE(into.isDone());
}

TEST_F(FileDialogTest, TheFrameShowsItAndTheResultComesAtIdle) {
    FakeOwner owner;
    // The frame is declared before results and record, so it is destroyed after them. The last
    // open dialog relies on the frame making no callback when it is destroyed.
    CFrame frame(CRect(0, 0, 300, 200), nullptr, &owner, k27::kit::PlatformKind::Offscreen);
    std::vector<k27::kit::FileDialogResult> results;
    const auto record = [&](const k27::kit::FileDialogResult& r) { results.push_back(r); };
    ASSERT_TRUE(frame.openFileDialog(options(FileDialogOptions::Mode::Open), record));
    EXPECT_FALSE(frame.openFileDialog(options(FileDialogOptions::Mode::Open), record))
        << "one at a time";
    FileDialog* dialog = frame.getFileDialog();
    ASSERT_NE(dialog, nullptr);
    const fs::path png = root / "dialog.png";
    EXPECT_TRUE(k27::kit::offscreen::saveFileDialogPng(&frame, png.c_str()));
    // A picture of more than 1000 bytes shows the dialog was actually drawn rather than left
    // blank.
    EXPECT_GT(fs::file_size(png), 1000u);
    dialog->onKeyDown(keyOf(kVKeyEnd));
    // End selects zeta.FXB and Return chooses it. The callback is held back until frame.idle,
    // after which the dialog is gone.
    dialog->onKeyDown(keyOf(kVKeyReturn));
    EXPECT_TRUE(results.empty()) << "the caller hears it at the next idle, not inside the event";
    frame.idle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], root / "zeta.FXB");
    EXPECT_EQ(frame.getFileDialog(), nullptr);

    // Escape cancels; closing from the caller's side cancels at once; a callback may open the
    // next dialog.
    ASSERT_TRUE(frame.openFileDialog(options(FileDialogOptions::Mode::Save), [&](const auto& r) {
        results.push_back(r);
        // Opening the next dialog from inside the callback must work, because the frame has
        // already dropped the old one.
        frame.openFileDialog(options(FileDialogOptions::Mode::Open), record);
    }));
    frame.getFileDialog()->onKeyDown(keyOf(kVKeyEscape));
    frame.idle();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_FALSE(results[1].has_value());
    ASSERT_NE(frame.getFileDialog(), nullptr);
    // closeFileDialog reports an empty result at once, without waiting for an idle.
    frame.closeFileDialog();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[2].has_value());
    ASSERT_TRUE(frame.openFileDialog(options(FileDialogOptions::Mode::Open), record));
    // Deleting the frame with a dialog open makes no call.
}

TEST_F(FileDialogTest, PictureAtTwiceTheScaleIsDrawnAtTheResolutionNotBlownUp) {
    FileDialogOptions o = options(FileDialogOptions::Mode::Save);
    o.shortcuts = {{"Home", root}};
    o.name = "K27 bank";
    FileDialog one(o);
    o.scale = 2.0;
    FileDialog two(o);
    // At scale 2, the pixel size and entryRect both come out doubled, so entryRect is in pixels
    // rather than logical units.
    EXPECT_EQ(two.pixelWidth(), 2 * FileDialog::kWidth);
    EXPECT_EQ(two.pixelHeight(), 2 * FileDialog::kHeight);
    const CRect r = one.entryRect(1);
    EXPECT_EQ(two.entryRect(1), CRect(2 * r.left, 2 * r.top, 2 * r.right, 2 * r.bottom));
    // Blow the 1x picture up by pixel doubling: the 2x picture differs from it (finer glyph
    // edges), yet has the same ink where nothing is text (the panel around the list).
    cairo_surface_t* small = one.getSurface();
    cairo_surface_t* big = two.getSurface();
    const auto at = [](cairo_surface_t* s, int x, int y) {
        return k27::kit::offscreen::pixel(s, x, y);
    };
    int differing = 0;
    // Each 2x pixel is compared with the 1x pixel at half its coordinates. This is the
    // nearest-neighbour blow-up, so more than 500 differences means the 2x picture was drawn
    // afresh.
    for (int y = 0; y < two.pixelHeight(); ++y)
        for (int x = 0; x < two.pixelWidth(); ++x)
            if (at(big, x, y) != at(small, x / 2, y / 2)) ++differing;
    EXPECT_GT(differing, 500) << "the 2x picture is a blown-up 1x one";
    // Pixel (3, 3) at 2x maps to (1, 1) at 1x, a spot of plain panel with no text, so the two must
    // match.
    EXPECT_EQ(at(big, 3, 3), at(small, 1, 1));
    const char* dir = std::getenv("K27_DIALOG_PNG_DIR");
    // The pictures are written out only when this environment variable names a folder.
    if (dir) {
        cairo_surface_write_to_png(small, (std::string(dir) + "/file-dialog-1x.png").c_str());
        cairo_surface_write_to_png(big, (std::string(dir) + "/file-dialog-2x.png").c_str());
    }
}
