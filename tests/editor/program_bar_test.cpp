// The top bar: favourites, set and copy modes, renaming, the file menu.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "editor_fixture.h"
#include "kit/file_dialog.h"
#include "kit/popup_menu.h"
#include "presets/fx_files.h"

namespace {

using k27test::EditorTest;
using namespace k27::kit;

const std::vector<int> kFactorySlots = {2, 30, 39, 40, 49, 46, 19, 50};

// Clicks of the bar's controls, as the user makes them.
constexpr int kSetX = 329 + 14, kCopyX = 736 + 14, kButtonY = 12;
constexpr int kSelectorX = 433 + 16, kSelectorY = 12;
constexpr int kFileX = 859 + 14;

TEST_F(EditorTest, FavouritesComeFromTheFactoryNames) {
    EXPECT_EQ(slots(), kFactorySlots);
    fx->setProgram(2);
    EXPECT_EQ(gui->favourites->selected.load(), 1);
    fx->setProgram(3);
    EXPECT_EQ(gui->favourites->selected.load(), 0);
    EXPECT_EQ(slots(), kFactorySlots);
}

TEST_F(EditorTest, ClickingACellSelectsItsProgram) {
    clickCell(4);
    EXPECT_EQ(fx->getProgram(), 49);
    EXPECT_EQ(gui->favourites->selected.load(), 5);
    EXPECT_EQ(gui->programSelector->shownProgram.load(), 49);
    EXPECT_EQ(nameField(), "Vocal Reverb 1");
    // An empty slot does nothing.
    fx->setProgram(50);
    fx->setProgramName(const_cast<char*>("Zodiac 1")); // loses its digit: slot 8 empty
    EXPECT_EQ(slots()[7], -1);
    fx->setProgram(3);
    clickCell(7);
    EXPECT_EQ(fx->getProgram(), 3);
}

TEST_F(EditorTest, SetStoresTheCurrentProgramOnACell) {
    fx->setProgram(10);
    click(kSetX, kButtonY);
    ASSERT_EQ(gui->mode, SetArmed);
    EXPECT_EQ(fx->editorViewState.copyViewState, 0);
    // Only the strip and the set button take clicks now.
    EXPECT_TRUE(gui->favourites->getMouseEnabled());
    EXPECT_FALSE(gui->programSelector->getMouseEnabled());
    EXPECT_FALSE(gui->copyButton->getMouseEnabled());
    clickCell(2);
    EXPECT_EQ(gui->mode, Normal);
    EXPECT_EQ(name(10), "3 Drums 1");
    EXPECT_EQ(name(39), "  Piano 2 Warm Room");
    EXPECT_EQ(entry(10), "3 Drums 1");
    EXPECT_EQ(entry(39), "  Piano 2 Warm Room");
    EXPECT_EQ(fx->getProgram(), 10);
    EXPECT_EQ(gui->favourites->selected.load(), 3);
    EXPECT_EQ(slots()[2], 10);
    EXPECT_TRUE(gui->copyButton->getMouseEnabled());
}

TEST_F(EditorTest, SetModeEndsWithoutStoring) {
    const struct {
        const char* how;
        void (*act)(EditorTest*, cegui*, vst_effect*);
    } cases[] = {
        {"set again",
         [](EditorTest*, cegui* gui, vst_effect*) { gui->setUIParameter(cegui::kSet); }},
        {"a knob", [](EditorTest*, cegui*, vst_effect* fx) { fx->setParameterAutomated(3, 0.9f); }},
        {"a host program change", [](EditorTest*, cegui*, vst_effect* fx) { fx->setProgram(4); }},
    };
    for (const auto& c : cases) {
        fx->setProgram(10);
        gui->setUIParameter(cegui::kSet);
        ASSERT_EQ(gui->mode, SetArmed) << c.how;
        c.act(this, gui, fx);
        EXPECT_EQ(gui->mode, Normal) << c.how;
        EXPECT_EQ(gui->setButton->armed.load(), 0) << c.how;
        EXPECT_EQ(gui->setButton->getState(), 1) << c.how;
        EXPECT_EQ(gui->favourites->setMode.load(), 0) << c.how;
        EXPECT_TRUE(gui->programSelector->getMouseEnabled()) << c.how;
        EXPECT_EQ(slots(), kFactorySlots) << c.how;
    }
    // The knob change itself applies.
    fx->setProgram(10);
    gui->setUIParameter(cegui::kSet);
    fx->setParameterAutomated(3, 0.9f);
    EXPECT_FLOAT_EQ(fx->getParameter(3), 0.9f);
}

TEST_F(EditorTest, SetModeBlinks) {
    gui->setUIParameter(cegui::kSet);
    int lastBlink = gui->favourites->blink.load(), lastState = gui->setButton->getState();
    int changes = 0;
    // The blink follows the clock (every 200 ms): idle until it has changed twice. Only an editor
    // that never blinks reaches the deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (changes < 2 && std::chrono::steady_clock::now() < deadline) {
        gui->idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (gui->favourites->blink.load() != lastBlink) {
            ++changes;
            EXPECT_NE(gui->setButton->getState(), lastState);
        }
        lastBlink = gui->favourites->blink.load();
        lastState = gui->setButton->getState();
    }
    EXPECT_EQ(changes, 2);
    gui->setUIParameter(cegui::kSetCancel);
    EXPECT_EQ(gui->favourites->blink.load(), 0);
}

TEST_F(EditorTest, CopyOntoAnotherProgram) {
    fx->setProgram(2); // "1 Cathedral 1"
    // No idle here: a blink step could already have flipped the red frames.
    offscreen::click(frame(), kCopyX, kButtonY);
    ASSERT_EQ(gui->mode, CopyArmed);
    EXPECT_EQ(fx->editorViewState.copyViewState, 2);
    EXPECT_EQ(gui->copyButton->getState(), 2);
    EXPECT_EQ(gui->programSelector->state.load(), 2);
    EXPECT_FALSE(gui->favourites->getMouseEnabled());
    EXPECT_TRUE(gui->programSelector->getMouseEnabled());
    // Choose program 60 in the pop-up.
    click(kSelectorX, kSelectorY);
    ASSERT_TRUE(offscreen::popupOpen(frame()));
    ASSERT_TRUE(offscreen::choosePopupEntry(frame(), 60));
    gui->idle();
    EXPECT_EQ(gui->mode, Normal);
    EXPECT_EQ(fx->getProgram(), 60);
    EXPECT_EQ(name(60), "  Cathedral 1");
    EXPECT_EQ(entry(60), "  Cathedral 1");
    EXPECT_EQ(nameField(), "Cathedral 1");
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ((*fx->programs)[60].values[i], (*fx->programs)[2].values[i]) << i;
    EXPECT_EQ(name(2), "1 Cathedral 1");
    EXPECT_EQ(slots(), kFactorySlots);
    EXPECT_EQ(fx->editorViewState.copyViewState, 0);
    EXPECT_EQ(gui->programSelector->state.load(), 0);
    EXPECT_TRUE(gui->favourites->getMouseEnabled());
}

TEST_F(EditorTest, CopyOntoTheCurrentProgramOnlyReloads) {
    fx->setProgram(2);
    gui->setUIParameter(cegui::kCopy);
    gui->setUIParameter(cegui::kProgram, 2.0f);
    EXPECT_EQ(gui->mode, Normal);
    EXPECT_EQ(name(2), "1 Cathedral 1");
    EXPECT_EQ(fx->getProgram(), 2);
    EXPECT_EQ(gui->favourites->selected.load(), 1);
}

TEST_F(EditorTest, CopyOntoAFavouriteFreesItsSlot) {
    fx->setProgram(3);
    gui->setUIParameter(cegui::kCopy);
    gui->setUIParameter(cegui::kProgram, 49.0f); // slot 5
    EXPECT_EQ(name(49), "  Cathedral 2");
    EXPECT_EQ(slots()[4], -1);
    EXPECT_EQ(fx->getProgram(), 49);
    EXPECT_EQ(gui->favourites->selected.load(), 0);
}

TEST_F(EditorTest, CopyModeEndsAndRestoresTheBar) {
    gui->setUIParameter(cegui::kCopy);
    gui->setUIParameter(cegui::kSet); // the other armed mode is unreachable
    EXPECT_EQ(gui->mode, CopyArmed);
    gui->setUIParameter(cegui::kCopy);
    EXPECT_EQ(gui->mode, Normal);
    EXPECT_EQ(gui->copyButton->getState(), 1);
    EXPECT_EQ(fx->editorViewState.copyViewState, 0);
    EXPECT_EQ(gui->programSelector->state.load(), 0);
    // A renaming by the host ends it too.
    gui->setUIParameter(cegui::kCopy);
    fx->setProgramName(const_cast<char*>("Other"));
    EXPECT_EQ(gui->mode, Normal);
}

TEST_F(EditorTest, RenamingFromTheNameField) {
    fx->setProgram(2);
    host.clearRequests();
    gui->setUIParameter(cegui::kName, 0.0f); // unchanged text: nothing sent
    EXPECT_EQ(host.countRequests(audioMasterUpdateDisplay), 0u);
    EXPECT_EQ(name(2), "1 Cathedral 1");

    click(495 + 100, 12);
    ASSERT_TRUE(gui->isEditing());
    offscreen::pressKey(frame(), kVKeyEnd);
    for (int i = 0; i < 20; ++i)
        offscreen::pressKey(frame(), kVKeyBack);
    offscreen::typeText(frame(), "Big Room");
    offscreen::pressKey(frame(), kVKeyReturn);
    gui->idle();
    EXPECT_EQ(name(2), "1 Big Room");
    EXPECT_EQ(entry(2), "1 Big Room");
    EXPECT_EQ(nameField(), "Big Room");
    EXPECT_EQ(slots()[0], 2);

    // A name longer than the store holds is cut to 23 characters, prefix included.
    typeName("A Very Long Program Name Indeed");
    EXPECT_EQ(name(2), "1 A Very Long Program N");
    EXPECT_EQ(nameField(), "A Very Long Program N");
}

TEST_F(EditorTest, HostRenamingMovesTheSlot) {
    fx->setProgram(2); // slot 1
    fx->setProgramName(const_cast<char*>("4 Organ"));
    EXPECT_EQ(name(2), "4 Organ");
    EXPECT_EQ(slots()[3], 2);
    EXPECT_EQ(slots()[0], -1);
    EXPECT_EQ(name(40), "  Room 1 Jazz Club");
    EXPECT_EQ(entry(40), "  Room 1 Jazz Club");
    EXPECT_EQ(entry(2), "4 Organ");
    EXPECT_EQ(nameField(), "Organ");
    EXPECT_EQ(gui->favourites->selected.load(), 4);
}

TEST_F(EditorTest, LaterProgramWithTheSameDigitHoldsTheSlot) {
    {
        auto lock = fx->lockState();
        std::memcpy((*fx->programs)[70].name, "2 Twin", 7);
    }
    fx->setProgram(0);
    EXPECT_EQ(slots()[1], 70);
}

class FileMenuTest : public EditorTest, public ::testing::WithParamInterface<intptr_t> {
  protected:
    intptr_t fileSelectorAnswer() override { return GetParam(); }
};

TEST_P(FileMenuTest, RestoreFactoryPresetsFromItsEntry) {
    const bool selector = GetParam() != 0;
    ASSERT_EQ(fx->hostCanFileSelect, selector);
    const int entries = 10; // the whole menu, with or without the host's selector
    EXPECT_EQ(gui->fileMenu->getNbEntries(), entries);
    char text[COptionMenu::kMaxEntryText];
    gui->fileMenu->getEntry(entries - 1, text);
    EXPECT_STREQ(text, "Restore Factory Presets");

    fx->setProgram(2);
    fx->setProgramName(const_cast<char*>("7 Mine"));
    fx->setProgram(5);
    ASSERT_EQ(slots()[6], 2);
    // The entry asks first: keeping changes nothing, going ahead restores.
    for (const bool restore : {false, true}) {
        click(kFileX, kButtonY);
        ASSERT_TRUE(offscreen::popupOpen(frame()));
        ASSERT_TRUE(offscreen::choosePopupEntry(frame(), entries - 1));
        gui->idle();
        auto* question = dynamic_cast<CQuestion*>(frame()->getModalView());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->getWording().goAhead, "Restore");
        EXPECT_EQ(name(2), "7 Mine");
        const CRect button = question->buttonRect(restore);
        click(int(button.left + 5), int(button.top + 5));
        gui->idle();
        EXPECT_EQ(frame()->getModalView(), nullptr);
        if (!restore) {
            EXPECT_EQ(name(2), "7 Mine");
        }
    }
    EXPECT_EQ(name(2), "1 Cathedral 1");
    EXPECT_EQ(entry(2), "1 Cathedral 1");
    EXPECT_EQ(fx->getProgram(), 0);
    EXPECT_EQ(slots(), kFactorySlots);
    // Separators do nothing.
    host.clearRequests();
    gui->setUIParameter(cegui::kFile, 2.0f);
    EXPECT_TRUE(host.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(HostFileSelector, FileMenuTest, ::testing::Values(0, 1));

// "Save As Default Preset Bank" asks only when it would replace a default bank, and only
// when the user chose it: the command protocol runs it at once.
TEST_F(EditorTest, SavingOverTheDefaultBankAsksFirst) {
    constexpr int kSaveDefault = 6;
    const std::string path = fx->defaultBankPath;
    std::filesystem::remove(path); // as if the user had never kept one

    const auto chooseSaveDefault = [&] {
        click(kFileX, kButtonY);
        ASSERT_TRUE(offscreen::choosePopupEntry(frame(), kSaveDefault));
        gui->idle();
    };
    const auto bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    chooseSaveDefault(); // nothing to replace yet
    EXPECT_EQ(frame()->getModalView(), nullptr);
    ASSERT_TRUE(std::filesystem::is_regular_file(path));
    const std::string first = bytes();

    fx->setProgram(9);
    fx->setProgramName(const_cast<char*>("  Changed"));
    // Escape keeps the old bank, whether the host forwards the key or the window has it.
    VstKeyCode hostEscape{0, 6, 0};
    const struct {
        const char* how;
        std::function<void()> answer;
        bool replaced;
    } cases[] = {
        {"host's Escape", [&] { EXPECT_EQ(gui->onKeyDown(hostEscape), 1); }, false},
        {"window's Escape", [&] { offscreen::pressKey(frame(), kVKeyEscape); }, false},
        {"window's Return", [&] { offscreen::pressKey(frame(), kVKeyReturn); }, true},
    };
    for (const auto& c : cases) {
        chooseSaveDefault();
        ASSERT_NE(dynamic_cast<CQuestion*>(frame()->getModalView()), nullptr) << c.how;
        c.answer();
        gui->idle();
        EXPECT_EQ(frame()->getModalView(), nullptr) << c.how;
        EXPECT_EQ(bytes() != first, c.replaced) << c.how;
    }

    fx->setProgramName(const_cast<char*>("  Changed again"));
    const std::string second = bytes();
    gui->setUIParameter(cegui::kFile, float(kSaveDefault));
    EXPECT_EQ(frame()->getModalView(), nullptr);
    EXPECT_NE(bytes(), second);
}

// A word where the user acts: an empty favourite slot says how to fill it, and the first
// drag around a knob tells how to drag in a straight line. Notices go by themselves.
TEST_F(EditorTest, NoticesWhereTheUserActs) {
    static int32_t now = 1000;
    k27::kit::setTickSource([] { return now; });
    fx->setProgram(50);
    fx->setProgramName(const_cast<char*>("  Zodiac 1")); // slot 8 empty
    ASSERT_EQ(slots()[7], -1);
    clickCell(7);
    gui->idle();
    ASSERT_NE(gui->notice, nullptr);
    EXPECT_TRUE(gui->notice->isVisible());
    EXPECT_EQ(gui->notice->getText().rfind("Slot 8 is empty", 0), 0u) << gui->notice->getText();
    EXPECT_EQ(fx->getProgram(), 50);
    now += CNotice::kShowTicks;
    gui->idle();
    EXPECT_FALSE(gui->notice->isVisible());

    // Knob drags: an Alt drag and a drag in linear mode say nothing; the first drag around
    // the knob gives the tip, once per window.
    const struct {
        const char* how;
        int32_t knobMode, buttons;
        bool tip;
    } drags[] = {
        {"Alt drag", 0, kLButton | kAlt, false},
        {"linear mode", 2, kLButton, false},
        {"around the knob", 0, kLButton, true},
        {"around it again", 0, kLButton, false},
    };
    for (const auto& d : drags) {
        ASSERT_EQ(host.dispatch(effSetEditKnobMode, 0, d.knobMode), 1);
        offscreen::drag(frame(), CPoint(141, 175), CPoint(121, 160), d.buttons, 5);
        gui->idle();
        EXPECT_EQ(gui->notice->isVisible(), d.tip) << d.how;
        if (d.tip) {
            EXPECT_NE(gui->notice->getText().find("Alt"), std::string::npos);
        }
        now += CNotice::kShowTicks;
        gui->idle();
    }
    k27::kit::setTickSource(nullptr);
}

// A host without a file selector: the editor's own dialog chooses the files, a save and a load
// go through it, and a cancel does nothing.
class OwnDialogTest : public EditorTest {
  protected:
    intptr_t fileSelectorAnswer() override { return 0; }
    static CKeyCode key(CVirtualKey virt) { return CKeyCode{0, virt, 0}; }
    void type(const char* text) {
        for (const char* p = text; *p; ++p)
            frame()->getFileDialog()->onKeyDown(CKeyCode{*p, kVKeyNone, 0});
    }
};

TEST_F(OwnDialogTest, ABankSavedThroughTheEditorsDialogLoadsBack) {
    const std::string home = configDir + "/home";
    std::filesystem::create_directories(home);
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    ASSERT_FALSE(fx->hostCanFileSelect);
    fx->setProgram(20);
    fx->setProgramName(const_cast<char*>("6 Saved"));

    gui->setUIParameter(cegui::kFile, 0.0f); // Save Preset Bank...
    ASSERT_NE(frame()->getFileDialog(), nullptr);
    EXPECT_EQ(frame()->getFileDialog()->getFolder(), home);
    frame()->getFileDialog()->onKeyDown(key(kVKeyBack)); // the offered name goes
    type("mine");
    frame()->getFileDialog()->onKeyDown(key(kVKeyReturn));
    gui->idle();
    EXPECT_EQ(frame()->getFileDialog(), nullptr);
    ASSERT_TRUE(std::filesystem::is_regular_file(home + "/mine.fxb"));

    gui->setUIParameter(cegui::kFile, 9.0f); // Restore Factory Presets
    ASSERT_EQ(name(20), "  FX Prefader Vocoder");
    // A cancelled load changes nothing.
    gui->setUIParameter(cegui::kFile, 1.0f);
    ASSERT_NE(frame()->getFileDialog(), nullptr);
    frame()->getFileDialog()->onKeyDown(key(kVKeyEscape));
    gui->idle();
    EXPECT_EQ(name(20), "  FX Prefader Vocoder");
    // The load starts in the last folder used and finds the file by its first letters.
    gui->setUIParameter(cegui::kFile, 1.0f); // Load Preset Bank...
    ASSERT_NE(frame()->getFileDialog(), nullptr);
    EXPECT_EQ(frame()->getFileDialog()->getFolder(), home);
    type("mi");
    frame()->getFileDialog()->onKeyDown(key(kVKeyReturn));
    gui->idle();
    EXPECT_EQ(name(20), "6 Saved");
    EXPECT_EQ(entry(20), "6 Saved");
    EXPECT_EQ(slots()[5], 20);
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(EditorTest, BankSaveAndLoadThroughTheFileSelector) {
    const std::string path = configDir + "/mine.fxb";
    host.setFileSelector([&](VstFileSelect* select) {
        std::snprintf(select->returnPath, select->sizeReturnPath, "%s", path.c_str());
        return true;
    });
    fx->setProgram(20);
    fx->setProgramName(const_cast<char*>("6 Saved"));
    gui->setUIParameter(cegui::kFile, 0.0f); // Save Preset Bank...
    ASSERT_TRUE(std::ifstream(path).good());
    gui->setUIParameter(cegui::kFile, 9.0f); // Restore Factory Presets
    EXPECT_EQ(name(20), "  FX Prefader Vocoder");
    gui->setUIParameter(cegui::kFile, 1.0f); // Load Preset Bank...
    EXPECT_EQ(name(20), "6 Saved");
    EXPECT_EQ(entry(20), "6 Saved");
    EXPECT_EQ(slots()[5], 20);
}

TEST_F(EditorTest, FailedBankLoadLeavesTheBarMatchingThePrograms) {
    const std::string path = configDir + "/broken.fxb";
    host.setFileSelector([&](VstFileSelect* select) {
        std::snprintf(select->returnPath, select->sizeReturnPath, "%s", path.c_str());
        return true;
    });
    fx->setProgram(2);
    fx->setProgramName(const_cast<char*>("5 Moved")); // slot 5 now program 2
    gui->setUIParameter(cegui::kFile, 0.0f);
    // Spoil the file after its first few programs, then restore and reload.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(f.good());
        f.seekp(0, std::ios::end);
        const auto size = static_cast<long>(f.tellp());
        ASSERT_GT(size, 4000);
        f.seekp(4000);
        const char junk[64] = "not a program at all, just some bytes in the middle of it";
        f.write(junk, sizeof junk);
    }
    gui->setUIParameter(cegui::kFile, 9.0f);
    gui->setUIParameter(cegui::kFile, 1.0f); // fails somewhere
    for (int k = 0; k < 8; ++k) {
        const int p = slots()[k];
        if (p != -1) {
            EXPECT_EQ(name(p)[0], char('1' + k)) << "slot " << k + 1;
        }
    }
    for (int p = 0; p < 128; ++p)
        EXPECT_EQ(entry(p), name(p)) << p;
    EXPECT_EQ(gui->programSelector->shownProgram.load(), fx->getProgram());
}

TEST_F(EditorTest, AnnouncementsFromAnotherThreadApplyAtIdle) {
    std::thread host([&] {
        fx->setProgram(49);
        fx->setProgramName(const_cast<char*>("Renamed"));
    });
    host.join();
    EXPECT_EQ(gui->programSelector->shownProgram.load(), 0); // not yet: idle does it
    gui->idle();
    EXPECT_EQ(gui->programSelector->shownProgram.load(), 49);
    // A name without a digit takes program 49 off slot 5.
    EXPECT_EQ(entry(49), "  Renamed");
    EXPECT_EQ(nameField(), "Renamed");
    EXPECT_EQ(gui->favourites->selected.load(), 0);
    EXPECT_EQ(slots()[4], -1);
    EXPECT_FLOAT_EQ(gui->knobs[0]->getValue(), fx->getParameter(0));
}

} // namespace

// The "File" caption opens the file menu like its button; Escape from the host closes either
// pop-up, as a click outside does, and is left to the host otherwise.
TEST_F(EditorTest, FileCaptionOpensTheMenuAndEscapeClosesPopUps) {
    const auto escape = [&] {
        return host.dispatch(effEditKeyDown, 0, 6, nullptr, 0.0f);
    }; // the host's Escape key
    EXPECT_EQ(escape(), -1) << "no pop-up: the key stays the host's";
    const struct {
        const char* what;
        int x, y;
        COptionMenu* menu;
    } openers[] = {
        {"the File caption", 840, 12, gui->fileMenu},
        {"the file menu's button", 870, 12, gui->fileMenu},
        {"the program selector", 450, 12, gui->programSelector},
    };
    for (const auto& o : openers) {
        click(o.x, o.y);
        ASSERT_NE(frame()->getPopup(), nullptr) << o.what;
        EXPECT_EQ(&frame()->getPopup()->getMenu(), o.menu) << o.what;
        EXPECT_EQ(escape(), 1) << o.what;
        EXPECT_EQ(frame()->getPopup(), nullptr) << o.what;
    }
    // While the bar is in copy mode the file menu takes no clicks, through its caption neither.
    fx->setParameter(cegui::kCopy, 1.0f);
    click(840, 12);
    EXPECT_EQ(frame()->getPopup(), nullptr);
}

// A program change and a renaming that gives the new program a favourite digit end the same
// whether they come from the editor's thread or from another one in the same idle: the digit
// moves to the renamed program, and no other program keeps it.
TEST_F(EditorTest, ARenamingFromAnyThreadMovesTheFavouriteDigit) {
    for (const bool otherThread : {false, true}) {
        for (const int program : {20, 60}) { // before and after the slot's holder, 40
            SCOPED_TRACE(testing::Message()
                         << "program " << program << (otherThread ? ", other thread" : ""));
            ASSERT_EQ(fx->loadFXB(k27::presets::RestoreFactoryBank), 0);
            gui->idle();
            ASSERT_EQ(slots()[3], 40);
            auto rename = [&] {
                fx->setProgram(program);
                fx->setProgramName(const_cast<char*>("4 Moved"));
            };
            if (otherThread)
                std::thread(rename).join();
            else
                rename();
            gui->idle();
            EXPECT_EQ(slots()[3], program);
            EXPECT_EQ(entry(program), "4 Moved");
            for (int p = 0; p < kNumPrograms; ++p) {
                if (p != program) {
                    EXPECT_NE(name(p)[0], '4') << "program " << p;
                }
            }
            EXPECT_EQ(gui->favourites->selected.load(), 4);
        }
    }
}
