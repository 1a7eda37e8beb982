// The editor's settings file and its menu: a round trip through the file, a
// damaged file read line by line, where the file lives, and the menu on a
// right click applying and remembering its choices.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/editor_settings.h"
#include "editor/settings_menu.h"
#include "kit/offscreen.h"
#include "vst/audioeffectx.h"

namespace fs = std::filesystem;
using namespace std::string_literals;
namespace off = k27::kit::offscreen;
using k27::EditorSettings;

namespace {

// Makes a unique folder under /tmp with mkdtemp and removes it, with everything inside, when
// destroyed.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/k27-settings-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

// Missing parent folders are created first. Binary mode lets CR, NUL and high bytes reach the file
// unchanged, because the std::string operator writes all of its size() characters.
void writeFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file as bytes. A missing file gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(EditorSettings, RoundTripThroughAFolderThatDoesNotExistYet) {
    TempDir dir;
    // The path goes two folders below the temp folder, so save has to create a/K27 itself.
    const std::string path = dir.path + "/a/K27/settings";
    EditorSettings s;
    s.setSizePercent(150);
    s.setKnobMode(2);
    EXPECT_TRUE(s.set("lastfolder", "/home/u/My Banks=old"));
    ASSERT_TRUE(s.save(path));
    // The file keeps a fixed order: size, then knobmode, then other keys. Knob mode 2 is written
    // as "linear". The value keeps its spaces and its second '=', so only the first '=' separates
    // key from value.
    EXPECT_EQ(readFile(path), "size=150\nknobmode=linear\nlastfolder=/home/u/My Banks=old\n");
    struct stat st {};
    ASSERT_EQ(stat((dir.path + "/a/K27").c_str(), &st), 0);
    // The folder save creates is readable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const EditorSettings back = EditorSettings::load(path);
    EXPECT_EQ(back.sizePercent(), 150);
    EXPECT_EQ(back.knobMode(), 2);
    ASSERT_NE(back.get("lastfolder"), nullptr);
    EXPECT_EQ(*back.get("lastfolder"), "/home/u/My Banks=old");

    // Changing one setting keeps the others; values the file cannot hold are refused.
    EditorSettings again = back;
    again.setSizePercent(200);
    // 175 is refused, so the file keeps 200. Knob mode 3 is refused likewise and "linear" stays.
    again.setSizePercent(175);
    again.setKnobMode(3);
    // These are refused in turn: a value with a newline, a key with a space and capitals, and a
    // non-numeric size.
    EXPECT_FALSE(again.set("name", "two\nlines"));
    EXPECT_FALSE(again.set("Bad Key", "x"));
    EXPECT_FALSE(again.set("size", "big"));
    ASSERT_TRUE(again.save(path));
    EXPECT_EQ(readFile(path), "size=200\nknobmode=linear\nlastfolder=/home/u/My Banks=old\n");

    // A missing file or an empty path loads as empty optionals. Saving to an empty path fails.
    EXPECT_FALSE(EditorSettings::load(dir.path + "/missing").sizePercent());
    EXPECT_FALSE(EditorSettings::load("").knobMode());
    EXPECT_FALSE(EditorSettings().save(""));
}

// Each line stands alone: whatever is wrong with one costs only that line.
TEST(EditorSettings, ADamagedFileIsReadLineByLine) {
    const struct {
        const char* name;
        std::string text;
        // 0 and -1 stand for "no value parsed", via value_or below. The knob names map as circular
        // 0, relative 1 and linear 2.
        int size;     // 0: none
        int knobMode; // -1: none
    } cases[] = {
        {"plain", "size=200\nknobmode=relative\n", 200, 1},
        {"spaces, CRLF, no final newline", "  size = 150 \r\n\tknobmode=\tcircular", 150, 0},
        {"comments and blanks", "# mine\n\nsize=100\n;x\n", 100, -1},
        {"values it does not take", "size=175\nknobmode=spin\nsize=\n", 0, -1},
        {"upper case", "SIZE=200\nknobmode=LINEAR\n", 0, -1},
        {"the last of a key wins", "size=200\nsize=150\nsize=300\n", 150, -1},
        {"garbage around good lines",
         "\x01\x02=\x03\nsize=200\n=\n==\nknob mode=linear\nknobmode=linear\n", 200, 2},
        {"a NUL inside a line",
         "size=2\0"
         "00\nknobmode=linear\n"s,
         0, 2},
        {"binary", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe=\x80\n"s, 0, -1},
        {"control characters in a value",
         "knobmode=line\x7f"
         "ar\nsize=150\n",
         150, -1},
        {"empty", "", 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorSettings s = EditorSettings::parse(c.text);
        EXPECT_EQ(s.sizePercent().value_or(0), c.size);
        EXPECT_EQ(s.knobMode().value_or(-1), c.knobMode);
    }
    // A huge file: only its start is read, and that start still counts.
    std::string huge = "size=150\n" + std::string(200000, 'x') + "\nknobmode=linear\n";
    EXPECT_EQ(EditorSettings::parse(huge).sizePercent(), 150);
    EXPECT_FALSE(EditorSettings::parse(huge).knobMode());
}

TEST(EditorSettings, TheFileLivesUnderXdgConfigHomeElseHome) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied before any setenv, because the pointers getenv returned may not stay
    // valid once the environment changes.
    const std::string xdg = savedXdg ? savedXdg : "", home = savedHome ? savedHome : "";
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    // An absolute XDG_CONFIG_HOME gives <it>/K27/settings. Otherwise HOME/.config/K27/settings is
    // used. With neither set, the path is empty.
    EXPECT_EQ(k27::editorSettingsPath(), "/cfg/K27/settings");
    setenv("XDG_CONFIG_HOME", "relative/cfg", 1); // not absolute: ignored
    EXPECT_EQ(k27::editorSettingsPath(), "/home/u/.config/K27/settings");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(k27::editorSettingsPath(), "/home/u/.config/K27/settings");
    unsetenv("HOME");
    EXPECT_EQ(k27::editorSettingsPath(), "");
    if (savedXdg) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    if (savedHome) setenv("HOME", home.c_str(), 1);
}

namespace {

// Global, so it is cleared in each SetUp. Each audioMasterSizeWindow is recorded as (width,
// height) from its index and value, and the stub answers 1 only to that opcode.
std::vector<std::pair<intptr_t, intptr_t>> sizeRequests;
intptr_t host(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float) {
    if (opcode == audioMasterSizeWindow) sizeRequests.emplace_back(index, value);
    return opcode == audioMasterSizeWindow ? 1 : 0;
}

// The smallest editor with a settings menu on its background.
class MenuEditor : public AEffGUIEditor {
  public:
    explicit MenuEditor(AudioEffect* e) : AEffGUIEditor(e), settings(*this) {
        rect.bottom = 100;
        rect.right = 200;
    }
    bool getRect(ERect** r) override {
        // Stored settings are applied before the rectangle is read, so a host asking before open
        // already sees the stored size (400 at 200 %).
        settings.applyStoredOnce();
        return AEffGUIEditor::getRect(r);
    }
    bool open(void* parent) override {
        // Settings are applied before the frame is created, and the new frame then shows the
        // stored scale (2.0 later in this file).
        settings.applyStored();
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, 200, 100), parent, this, k27::kit::PlatformKind::Offscreen);
        return true;
    }
    bool backgroundMenu(const CPoint& where) override { return settings.popup(where); }
    SettingsMenu settings;
};

class SettingsMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own settings folder. With no GDK_SCALE and no DISPLAY, no desktop
        // scale takes part, so the editor starts at 100 %.
        setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
        unsetenv("GDK_SCALE");
        unsetenv("DISPLAY");
        sizeRequests.clear();
    }
    std::string settingsFile() const { return dir.path + "/K27/settings"; }
    // Right click on the background, then the entry.
    void choose(MenuEditor* editor, int32_t entry) {
        CFrame* frame = editor->getFrame();
        // (150, 60) is on the background, where backgroundMenu opens the settings popup. Choosing
        // an entry must close it.
        off::click(frame, 150, 60, kRButton);
        ASSERT_TRUE(off::popupOpen(frame));
        ASSERT_TRUE(off::choosePopupEntry(frame, entry));
        EXPECT_FALSE(off::popupOpen(frame));
    }
    TempDir dir;
    AudioEffectX effect{host, 1, 1};
};

} // namespace

TEST_F(SettingsMenuTest, ChoicesApplyAtOnceAndAreRemembered) {
    auto* editor = new MenuEditor(&effect); // the effect deletes it
    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    EXPECT_EQ(r->right, 200); // nothing stored, no desktop scale: 100 %
    ASSERT_TRUE(editor->open(nullptr));
    off::click(editor->getFrame(), 150, 60, kRButton);
    ASSERT_TRUE(off::popupOpen(editor->getFrame()));
    COptionMenu* menu = editor->settings.getMenu();
    // There are seven entries; at the start only 100 % and relative circular are ticked.
    ASSERT_EQ(menu->getNbEntries(), 7);
    char text[COptionMenu::kMaxEntryText];
    menu->getEntry(SettingsMenu::kKnobRelative, text);
    EXPECT_STREQ(text, "Knob mode: relative circular");
    for (int32_t i = 0; i < 7; ++i) // the size and the knob mode in force
        EXPECT_EQ(menu->isChecked(i),
                  i == SettingsMenu::kSize100 || i == SettingsMenu::kKnobCircular)
            << i;
    ASSERT_TRUE(off::choosePopupEntry(editor->getFrame(), SettingsMenu::kSize200));

    EXPECT_EQ(editor->getScale(), 2.0);
    EXPECT_EQ(cairo_image_surface_get_width(editor->getFrame()->getSurface()), 400);
    ASSERT_TRUE(editor->getRect(&r));
    EXPECT_EQ(r->right, 400);
    EXPECT_EQ(r->bottom, 200);
    // Choosing 200 % sends exactly one resize request to the host, at the doubled size 400 by 200.
    EXPECT_EQ(sizeRequests, (std::vector<std::pair<intptr_t, intptr_t>>{{400, 200}}));
    // Only the changed setting is written; knobmode appears once it is chosen.
    EXPECT_EQ(readFile(settingsFile()), "size=200\n");

    choose(editor, SettingsMenu::kKnobLinear);
    EXPECT_EQ(editor->getKnobMode(), 2);
    EXPECT_EQ(readFile(settingsFile()), "size=200\nknobmode=linear\n");
    off::click(editor->getFrame(), 150, 60, kRButton);
    EXPECT_TRUE(menu->isChecked(SettingsMenu::kSize200));
    EXPECT_TRUE(menu->isChecked(SettingsMenu::kKnobLinear));
    EXPECT_FALSE(menu->isChecked(SettingsMenu::kKnobCircular));
    // The popup reopened for the check is closed before the editor closes.
    editor->getFrame()->closePopup();
    editor->close();

    // Another editor starts where this one left off, before and after it opens.
    AudioEffectX other(host, 1, 1);
    auto* next = new MenuEditor(&other);
    // A fresh editor on another effect reads the file: its rectangle and knob mode already follow
    // it before open, and its frame opens at scale 2.
    ASSERT_TRUE(next->getRect(&r));
    EXPECT_EQ(r->right, 400);
    EXPECT_EQ(next->getKnobMode(), 2);
    ASSERT_TRUE(next->open(nullptr));
    EXPECT_EQ(next->getFrame()->getScale(), 2.0);
    next->close();
}

TEST_F(SettingsMenuTest, TheHostsKnobModeWinsOverTheStoredOne) {
    writeFile(settingsFile(), "knobmode=linear\nsize=150\n");
    auto* editor = new MenuEditor(&effect);
    // A knob mode set by the host before open beats the stored "linear". The stored size of 150
    // still applies, giving scale 1.5.
    editor->setKnobMode(1); // effEditSetKnobMode before the window opens
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->getKnobMode(), 1);
    EXPECT_EQ(editor->getScale(), 1.5);
    editor->close();
}

TEST_F(SettingsMenuTest, ADamagedOrUnwritableFileCostsNothingButItsBadLines) {
    // The first line starts with bytes and a NUL, so size=150 is lost with it while the knobmode
    // line still applies.
    writeFile(settingsFile(), "\xff\xfe\0size=150\nknobmode=linear\n\x01"s);
    auto* editor = new MenuEditor(&effect);
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->getKnobMode(), 2);
    EXPECT_EQ(editor->getScale(), 1.0); // its line held a NUL
    // The folder may not be written to: the choice still applies.
    chmod((dir.path + "/K27").c_str(), 0500);
    choose(editor, SettingsMenu::kSize150);
    EXPECT_EQ(editor->getScale(), 1.5);
    chmod((dir.path + "/K27").c_str(), 0700);
    editor->close();
}
