// The program bar: favourites, set, program selector, name field, copy and the file menu, with
// their modes, blinking and enable patterns.
#include "editor/cegui.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <cstring>
#include <new>
#include <span>
#include <system_error>

#include "debug_trace.h"
#include "editor/controls.h"
#include "editor/editor_detail.h"
#include "editor/editor_settings.h"
#include "kit/file_dialog.h"
#include "presets/program_record.h"

using namespace k27::editor_detail;

// Builds the top bar's controls in a fixed order: selector, copy, favourites, set, name field and
// file menu. Each one is built only when its description is present. A failed nothrow allocation
// skips that control and leaves its member unassigned.
void cegui::buildTopBar() {
    // 1. Program selector: the 128 names, four columns of 32.
    if (topBar.programSelector.view.present()) {
        auto* menu = new (std::nothrow)
            cmenu(rectOf(topBar.programSelector.view), this, topBar.programSelector.tag,
                  topBar.programSelector.menuKind, kNoTextStyle | kCheckStyle);
        if (menu != nullptr) {
            menu->setFont(4);
            menu->setFontColor(k27::toCColor(k27::colourBrown));
            menu->setBackColor(k27::toCColor(k27::colourWhite));
            menu->setFrameColor(k27::toCColor(k27::colourWhite));
            menu->setHoriAlign(kCenterText);
            menu->setNbItemsPerColumn(kEntriesPerColumn);
            char name[kProgramNameSize + 1];
            for (int32_t p = 0; p < kNumPrograms; ++p) {
                programName(p, name);
                menu->addEntry(name);
            }
            const int32_t cur = currentProgram();
            // The selector keeps shownProgram beside its current item. Both start at the clamped
            // current program, which is 0 when the host reports an index outside the bank.
            menu->shownProgram.store(cur);
            menu->setCurrent(cur);
            frame->addView(menu);
            programSelector = menu;
        }
    }
    // 2. Copy button.
    copyButton = buildFlashButton(topBar.copyButton);
    // 3. Favourites strip.
    if (topBar.favourites.view.present()) {
        if (CBitmap* strip = loadBitmap(topBar.favourites.bitmap)) {
            // The strip is cut into 8 frames of equal height, so a 96-pixel bitmap gives frames 12
            // pixels tall. Integer division drops any remainder rows.
            auto* strip8 = new (std::nothrow)
                cfavourites(rectOf(topBar.favourites.view), this, topBar.favourites.tag, 8,
                            strip->getHeight() / 8, 8, strip, CPoint(0, 0));
            // Released right after the constructor and before the null check, so the bitmap
            // reference is dropped on both paths.
            strip->forget();
            if (strip8 != nullptr) {
                frame->addView(strip8);
                favourites = strip8;
                // Must follow the assignment to favourites, because rebuildFavourites returns 0
                // and touches nothing while favourites is null.
                favourites->selected.store(rebuildFavourites());
            }
        }
    }
    // 4. Set button.
    setButton = buildFlashButton(topBar.setButton);
    // 5. Name field, with the current name after its prefix.
    if (topBar.nameField.view.present()) {
        auto* field = new (std::nothrow) cedit(rectOf(topBar.nameField.view), this,
                                               topBar.nameField.tag, topBar.nameField.fieldKind);
        if (field != nullptr) {
            field->setFont(4);
            field->setTransparency(true);
            field->setFontColor(k27::toCColor(k27::colourBrown));
            field->setBackColor(k27::toCColor(k27::colourWhite));
            field->setFrameColor(k27::toCColor(k27::colourWhite));
            field->setHoriAlign(kLeftText);
            char name[kProgramNameSize + 1];
            programName(currentProgram(), name);
            field->setText(visiblePart(name));
            // What a program name holds after its two-character favourite prefix.
            field->setMaxLength(kProgramNameSize - 3);
            frame->addView(field);
            cnameedit = field;
        }
    }
    // 6. File menu.
    if (topBar.fileMenu.view.present()) {
        auto* menu =
            new (std::nothrow) cmenu(rectOf(topBar.fileMenu.view), this, topBar.fileMenu.tag,
                                     topBar.fileMenu.menuKind, kNoTextStyle);
        if (menu != nullptr) {
            menu->setFont(4);
            menu->setFontColor(k27::toCColor(k27::colourBrown));
            menu->setBackColor(k27::toCColor(k27::colourWhite));
            menu->setFrameColor(k27::toCColor(k27::colourWhite));
            menu->setHoriAlign(kCenterText);
            // The whole menu in every host: where the host cannot select files, the editor's
            // own dialog chooses them.
            for (const char* entry :
                 {"Save Preset Bank...", "Load Preset Bank...", "-", "Save Preset...",
                  "Load Preset...", "-", "Save As Default Preset Bank", "Load Default Preset Bank",
                  "-", "Restore Factory Presets"})
                menu->addEntry(entry);
            // Entry indices, separators included, line up one to one with kAllActions. fileCommand
            // and askBeforeFileEntry look up actions by the chosen index, so adding or moving an
            // entry here needs the same change there.
            frame->addView(menu);
            fileMenu = menu;
            // The caption is tied to the menu it opens and is built only once that menu exists.
            if (topBar.fileCaption.present()) {
                if (auto* caption =
                        new (std::nothrow) cmenucaption(rectOf(topBar.fileCaption), menu)) {
                    caption->setTransparency(true);
                    frame->addView(caption);
                }
            }
        }
    }
}

// ---------------------------------------------------------------- program bar

int32_t cegui::currentProgram() {
    // Out-of-range host indices become 0, so callers can index the selector's entries directly.
    const int32_t p = host.currentProgram();
    return p < 0 || p >= kNumPrograms ? 0 : p;
}

// Clears the buffer first so a host that writes nothing yields an empty name. It then forces a
// terminator at kProgramNameSize - 1, so callers get at most kProgramNameSize - 1 characters
// whatever the host writes.
void cegui::programName(int32_t program, char* text) {
    text[0] = 0;
    host.programName(program, text);
    text[kProgramNameSize - 1] = 0;
}

// Copies the selector's current entry, favourite prefix included. The text stays empty when there
// is no selector.
void cegui::currentEntry(char* text) {
    text[0] = 0;
    if (programSelector != nullptr) programSelector->getEntry(programSelector->getCurrent(), text);
}

// Rebuilds the eight slots from the stored names. A name whose first character is '1'..'8' puts
// its program in that slot. Returns the 1-based slot holding the host's current program, or 0.
// Example: program 5 named "3 Hall" fills slots[2]; if program 5 is current, the result is 3.
int32_t cegui::rebuildFavourites() {
    if (favourites == nullptr) return 0;
    int32_t slots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    char name[kProgramNameSize + 1];
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        programName(p, name);
        if (name[0] >= '1' && name[0] <= '8')
            slots[name[0] - '1'] = p; // a later program with the same digit takes the slot
    }
    const int32_t cur = host.currentProgram();
    int32_t selected = 0;
    for (int32_t k = 0; k < 8; ++k) {
        favourites->programOf[k].store(slots[k]);
        if (selected == 0 && slots[k] == cur) selected = k + 1;
    }
    favourites->setDirty();
    return selected;
}

// Writes ch over the first character of the program's selector entry, only when that entry reads
// back non-empty. It passes the mark on to the host whether or not there is a selector. Callers
// pass ' ' to remove a favourite and '1'..'8' to set one.
void cegui::setFavouriteMarker(int32_t program, char ch) {
    if (program < 0 || program >= kNumPrograms) return;
    if (programSelector != nullptr) {
        char entry[COptionMenu::kMaxEntryText];
        if (programSelector->getEntry(program, entry) && entry[0] != 0) {
            entry[0] = ch;
            programSelector->setEntry(program, entry);
        }
    }
    host.setFavouriteMark(program, ch);
}

// Brings the slots in line with one program's name after it changed. A negative arg encodes the
// program as -1 - arg: -1 is program 0, -6 is program 5. Any other arg means the host's current
// program. Returns the selected slot, 1-based, or 0.
int32_t cegui::syncFavourite(int32_t arg) {
    if (favourites == nullptr || programSelector == nullptr) return 0;
    const int32_t p = arg < 0 ? -1 - arg : host.currentProgram();
    // Out-of-range program: nothing changes, and the present selection is returned.
    if (p < 0 || p >= kNumPrograms) return favourites->selected.load();
    char name[kProgramNameSize + 1];
    programName(p, name);
    const int32_t d = name[0] >= '1' && name[0] <= '8' ? name[0] - '0' : 0;
    // s starts as the last slot holding p. When the name carries digit d and slot d is taken by
    // any program, slot d wins instead, so its previous occupant is the one cleared.
    int32_t s = 0;
    for (int32_t k = 0; k < 8; ++k)
        if (favourites->programOf[k].load() == p) s = k + 1;
    if (d != 0 && favourites->programOf[d - 1].load() != -1) s = d;
    favourites->selected.store(0);
    if (s != 0) {
        setFavouriteMarker(favourites->programOf[s - 1].load(), ' ');
        favourites->programOf[s - 1].store(-1);
    }
    // Example: program 7 is renamed to start with '2' while slot 2 holds program 4 and slot 5
    // holds 7. Then s = 2, program 4 loses its marker, slot 2 becomes 7 with marker '2', and the
    // loop below empties slot 5.
    if (d != 0) {
        favourites->programOf[d - 1].store(p);
        setFavouriteMarker(p, char('0' + d));
        favourites->selected.store(d);
        // A program that moves to another slot leaves the one it held: its name
        // carries only the new digit now.
        for (int32_t k = 0; k < 8; ++k)
            if (k != d - 1 && favourites->programOf[k].load() == p)
                favourites->programOf[k].store(-1);
    }
    favourites->setDirty();
    return favourites->selected.load();
}

// Blanks the favourite prefix of every other program whose stored name starts with the digit, so
// each digit marks one program.
void cegui::clearDigitElsewhere(int32_t program, int32_t digit) {
    char name[kProgramNameSize + 1];
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        if (p == program) continue;
        programName(p, name);
        if (name[0] == char('0' + digit)) setFavouriteMarker(p, ' ');
    }
}

void cegui::favouriteClicked(float value) {
    // The strip reports slot k as value k/7, so slots 0..7 span 0..1. For example, 3/7 gives k =
    // 3, the fourth slot. Anything outside 0..7 is ignored.
    const int32_t k = integerPart(value * 7.0f);
    if (k < 0 || k > 7) return;
    bool stored = false;
    // Storing needs both the set button armed and the strip in set mode. The kept program is the
    // selector's current item, or the clamped host program when there is no selector.
    if (setButton != nullptr && setButton->armed.load() && favourites->setMode.load()) {
        const int32_t p =
            programSelector != nullptr ? programSelector->getCurrent() : currentProgram();
        const int32_t old = favourites->programOf[k].load();
        favourites->programOf[k].store(p);
        setButton->armed.store(0);
        favourites->setMode.store(0);
        mode.store(Normal);
        barEnable(kEnableAll);
        // The old occupant's marker is cleared before the new one is written, so storing a program
        // into the slot it already holds keeps its digit.
        if (old != -1) setFavouriteMarker(old, ' ');
        setFavouriteMarker(p, char('1' + k));
        stored = true;
    }
    // Read again after a possible store, so a slot just filled selects its program at once.
    const int32_t program = favourites->programOf[k].load();
    if (program != -1) {
        favourites->selected.store(k + 1);
        host.selectProgram(program);
    } else if (!stored) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "Slot %d is empty: press set, then click a slot to keep the current "
                      "program there",
                      int(k + 1));
        const CRect& strip = favourites->getViewSize();
        tell(text, CPoint(strip.left + strip.width() / 2, strip.bottom + 3));
    }
    if (stored && frame != nullptr) frame->setDirty();
}

// Set and copy modes exclude each other: with copy armed, a set click does nothing. In Normal
// mode, button state 0 is ignored, state 1 arms set mode and any other state cancels.
void cegui::setClicked() {
    switch (mode.load()) {
    case Normal: {
        const int32_t state = setButton->getState();
        if (state == 0) return;
        if (state == 1) {
            setButton->armed.store(1);
            if (favourites != nullptr) favourites->setMode.store(1);
            mode.store(SetArmed);
            barEnable(kEnableSetMode);
            return;
        }
        setCancel();
        return;
    }
    case SetArmed:
        setCancel();
        return;
    case CopyArmed:
        return;
    }
}

// Undoes every part of arming: button back to state 1, strip out of set mode and blink, and all
// bar controls enabled again.
void cegui::setCancel() {
    setButton->armed.store(0);
    setButton->setState(1);
    if (favourites != nullptr) {
        favourites->setMode.store(0);
    }
    mode.store(Normal);
    if (favourites != nullptr) favourites->setBlink(0);
    barEnable(kEnableAll);
}

// extra tells the source. 0 is the user's pick in the pop-up; -1 is a program-change notice whose
// value is the new program; any other extra does nothing. kNoIndex is dropped first.
void cegui::programCommand(float value, intptr_t extra) {
    const int32_t s = integerPart(value);
    if (s == kNoIndex) return;
    if (extra == 0) {
        selectFromMenu(s);
        return;
    }
    if (extra == -1) {
        if (s < 0 || s >= kNumPrograms) return;
        // Slots are rebuilt first, then the selector moves to s and refreshes entry s, so
        // currentEntry below reads program s's fresh name.
        if (favourites != nullptr) favourites->selected.store(rebuildFavourites());
        programSelector->shownProgram.store(s);
        programSelector->setCurrent(s);
        programSelector->setDirty();
        char name[kProgramNameSize + 1];
        programName(s, name);
        programSelector->setEntry(s, name);
        if (cnameedit != nullptr) {
            char entry[COptionMenu::kMaxEntryText];
            currentEntry(entry);
            cnameedit->setText(visiblePart(entry));
        }
        // A program change also stops blinking and returns the buttons, selector and name field to
        // their resting states.
        barReset();
    }
}

// A program chosen in the pop-up: copied onto first while the copy button is armed.
void cegui::selectFromMenu(int32_t s) {
    if (copyButton != nullptr && copyButton->armed.load() && programSelector->copyMode.load()) {
        // In copy mode the pick is a destination: the current program is copied onto s, copy mode
        // ends, and s is then selected like any pick. An out-of-range s copies nothing but still
        // ends copy mode.
        if (s >= 0 && s < kNumPrograms) host.copyCurrentProgramTo(s);
        copyButton->armed.store(0);
        programSelector->copyMode.store(0);
        mode.store(Normal);
        host.viewState().copyViewState = 0;
        barEnable(kEnableAll);
        if (s >= 0 && s < kNumPrograms) syncFavourite(-1 - s); // program s leaves any slot it held
    }
    host.selectProgram(s);
    if (frame != nullptr) frame->setDirty();
}

// value 0 means typing finished. value -1 is a rename notice, with the name's address in extra
// and, when in range, program naming the renamed program. Other values are only traced.
void cegui::nameCommand(float value, intptr_t extra, int32_t program) {
    if (value == 0.0f) {
        char entry[COptionMenu::kMaxEntryText];
        currentEntry(entry);
        char text[CTextEdit::kMaxText];
        cnameedit->getText(text);
        char full[CTextEdit::kMaxText + 2];
        // Joins at most two characters of the current entry, the favourite prefix, with the typed
        // text: entry "3 Hall" and typed "Room" give "3 Room". The host is told only when the
        // result differs from the entry.
        std::snprintf(full, sizeof full, "%.2s%s", entry, text);
        if (std::strcmp(full, entry) != 0) host.renameCurrentProgram(full);
        return;
    }
    if (value == -1.0f) {
        // The renamed program: the one the plug-in named, else the current one.
        const int32_t current = programSelector->getCurrent();
        const bool named = program >= 0 && program < kNumPrograms;
        if (!named) program = current;
        const char* name = reinterpret_cast<const char*>(extra);
        if (name == nullptr) name = "";
        // Zero-filled so that a failed getEntry compares as an empty entry.
        char entry[COptionMenu::kMaxEntryText] = {};
        programSelector->getEntry(program, entry);
        // A notice that waited for idle may find the bar already re-read (a program change in
        // the same idle reads every name): a favourite digit still moves to the renamed program.
        const int32_t digit = name[0] >= '1' && name[0] <= '8' ? name[0] - '0' : 0;
        // syncFavourite reads the name back from the host, so it sees the new name. setEntry
        // follows it because setFavouriteMarker writes into the same entry and the full name must
        // be what stays. clearDigitElsewhere runs last, so the digit stays only on this program.
        if (std::strcmp(name, entry) != 0 || (named && digit != 0)) {
            syncFavourite(-1 - program);
            programSelector->setEntry(program, name);
            if (program == current) cnameedit->setText(visiblePart(name));
            if (named && digit != 0) clearDigitElsewhere(program, digit);
        }
        return;
    }
    debugTrace("cegui::cnameedit (NO OPTION)", value);
}

// Mirrors setClicked for copy mode. Arming saves copyViewState into savedViewState, sets it to 2
// and puts the button and selector in state 2; copyCancel puts the saved value back.
void cegui::copyClicked() {
    switch (mode.load()) {
    case Normal: {
        const int32_t state = copyButton->getState();
        if (state == 0) return;
        if (state == 1) {
            copyButton->armed.store(1);
            if (programSelector != nullptr) programSelector->copyMode.store(1);
            mode.store(CopyArmed);
            k27::EditorViewState& words = host.viewState();
            words.savedViewState = words.copyViewState;
            words.copyViewState = 2;
            copyButton->setState(2);
            if (programSelector != nullptr) programSelector->setState(2);
            barEnable(kEnableCopyMode);
            return;
        }
        copyCancel();
        return;
    }
    case CopyArmed:
        copyCancel();
        return;
    case SetArmed:
        return;
    }
}

// Ends copy mode without copying. The selector returns to the saved view state, the button to 1,
// and every bar control is enabled.
void cegui::copyCancel() {
    copyButton->armed.store(0);
    if (programSelector != nullptr) programSelector->copyMode.store(0);
    mode.store(Normal);
    k27::EditorViewState& words = host.viewState();
    words.copyViewState = words.savedViewState;
    copyButton->setState(1);
    if (programSelector != nullptr) programSelector->setState(words.savedViewState);
    barEnable(kEnableAll);
}

// The file menu's entries, in menu order ("-" rows are separators and run nothing).
namespace {
// Marks separator rows and is cast to FileAction, so the table stays one array.
constexpr int32_t kNone = -1;
constexpr k27::FileAction kAllActions[] = {
    k27::FileAction::SaveBank,        k27::FileAction::LoadBank,        k27::FileAction(kNone),
    k27::FileAction::SaveProgram,     k27::FileAction::LoadProgram,     k27::FileAction(kNone),
    k27::FileAction::SaveDefaultBank, k27::FileAction::LoadDefaultBank, k27::FileAction(kNone),
    k27::FileAction::RestoreFactory};

// These four need a file path; the default-bank and factory actions work without one.
bool choosesAFile(k27::FileAction action) {
    return action == k27::FileAction::SaveBank || action == k27::FileAction::LoadBank ||
           action == k27::FileAction::SaveProgram || action == k27::FileAction::LoadProgram;
}
} // namespace

// Returns true only when a question was put up; the entry then runs through command(kFile, value,
// 0) if the user agrees. Returns false without a frame, for an out-of-range index, for actions
// needing no question, and when no default bank exists yet.
bool cegui::askBeforeFileEntry(float value) {
    const int32_t index = integerPart(value);
    if (frame == nullptr || index < 0 || index >= static_cast<int32_t>(std::size(kAllActions)))
        return false;
    const k27::FileAction action = kAllActions[static_cast<size_t>(index)];
    CQuestion::Wording wording;
    if (action == k27::FileAction::RestoreFactory) {
        wording.lines = {"Restore the factory presets?",
                         "This replaces all 128 programs of the bank:",
                         "programs not saved to a file are lost."};
        wording.goAhead = "Restore";
    } else if (action == k27::FileAction::SaveDefaultBank) {
        // Nothing to lose while there is no default bank yet.
        std::error_code error;
        const char* file = host.defaultBankFile();
        // The error_code overload of exists does not throw; a failed check counts as no file. A
        // null or empty path also skips the question.
        if (file == nullptr || file[0] == 0 || !std::filesystem::exists(file, error)) return false;
        wording.lines = {"Save this bank as the default preset bank?",
                         "This replaces the default bank saved before."};
        wording.goAhead = "Replace";
    } else {
        return false;
    }
    // (Another modal view up, the about screen say, leaves the entry undone.)
    CQuestion::ask(*frame, std::move(wording), [this, value](bool goAhead) {
        if (goAhead) command(kFile, value, 0);
    });
    return true;
}

void cegui::fileCommand(float value) {
    const int32_t index = integerPart(value);
    const std::span<const k27::FileAction> entries(kAllActions);
    if (index < 0 || index >= static_cast<int32_t>(entries.size())) return;
    const k27::FileAction action = entries[static_cast<size_t>(index)];
    if (action == k27::FileAction(kNone)) return;
    // File-choosing actions go to the editor's own dialog when the host cannot choose files;
    // everything else runs at once through the host.
    if (choosesAFile(action) && !host.hostCanSelectFiles()) {
        chooseFileFor(action);
        return;
    }
    host.fileAction(action); // the file operations trace their own outcome
    // A load that failed half-way may have changed some programs and not
    // others: bring every entry and slot back in line with the stored names.
    resyncBar();
}

// The editor's own file dialog, for hosts without a file selector. It does not block: the
// action runs when the user has chosen (at a later idle), and a cancel does nothing.
void cegui::chooseFileFor(k27::FileAction action) {
    if (frame == nullptr) return;
    using k27::kit::FileDialogOptions;
    // Bank actions get .fxb names and titles, program actions .fxp; save actions open in save
    // mode, the others in open mode.
    const bool bank = action == k27::FileAction::SaveBank || action == k27::FileAction::LoadBank;
    const bool save = action == k27::FileAction::SaveBank || action == k27::FileAction::SaveProgram;
    FileDialogOptions options;
    options.mode = save ? FileDialogOptions::Mode::Save : FileDialogOptions::Mode::Open;
    options.title = bank ? (save ? "Save Preset Bank To File" : "Load Preset Bank From File")
                         : (save ? "Save Preset To File" : "Load Preset From File");
    options.extension = bank ? "fxb" : "fxp";
    options.scale = frame->getScale();

    // Read here only for the last folder. The callback reloads the settings, so its save starts
    // from what is on disk at that later time.
    k27::EditorSettings settings = k27::EditorSettings::load(k27::editorSettingsPath());
    const std::string* last = settings.get("lastfolder");
    const char* home = std::getenv("HOME");
    const std::filesystem::path bankFolder =
        std::filesystem::path(host.defaultBankFile()).parent_path();
    // Shortcuts appear only when usable: HOME only when it is an absolute path, the bank folder
    // only when the default bank path has a parent, the last folder only when non-empty.
    if (home != nullptr && home[0] == '/') options.shortcuts.push_back({"Home", home});
    if (!bankFolder.empty()) options.shortcuts.push_back({"Default bank", bankFolder});
    if (last != nullptr && !last->empty()) options.shortcuts.push_back({"Last used", *last});
    // The start folder falls back in order: last used, then HOME, then the default bank's folder,
    // which may be empty.
    options.folder = last != nullptr && !last->empty()   ? std::filesystem::path(*last)
                     : home != nullptr && home[0] == '/' ? std::filesystem::path(home)
                                                         : bankFolder;
    if (save) {
        char name[kProgramNameSize + 1];
        programName(currentProgram(), name);
        // A save proposes a name: a fixed bank file name, or the current program's visible name
        // plus ".fxp".
        options.name = bank ? std::string("K27 Bank.fxb") : std::string(visiblePart(name)) + ".fxp";
    }
    frame->openFileDialog(options, [this, action](const k27::kit::FileDialogResult& chosen) {
        // A cancel stops here. Otherwise the chosen folder is remembered (written only when set
        // returns true), the action runs on that path and the bar is re-read, since a load may
        // change names.
        if (!chosen) return; // cancelled
        k27::EditorSettings remembered = k27::EditorSettings::load(k27::editorSettingsPath());
        if (remembered.set("lastfolder", chosen->parent_path().string()))
            remembered.save(k27::editorSettingsPath());
        host.fileActionAt(action, chosen->c_str());
        resyncBar();
        postUpdate();
    });
}

// Re-reads every program name from the host into the selector, reselects the clamped current
// program, rebuilds the slots and refreshes the name field, so the bar matches the stored names.
void cegui::resyncBar() {
    if (programSelector != nullptr) {
        char name[kProgramNameSize + 1];
        for (int32_t p = 0; p < kNumPrograms; ++p) {
            programName(p, name);
            programSelector->setEntry(p, name);
        }
        const int32_t cur = currentProgram();
        programSelector->shownProgram.store(cur);
        programSelector->setCurrent(cur);
        programSelector->setDirty();
    }
    if (favourites != nullptr) favourites->selected.store(rebuildFavourites());
    if (cnameedit != nullptr) {
        char name[kProgramNameSize + 1];
        programName(currentProgram(), name);
        cnameedit->setText(visiblePart(name));
    }
}

// Resets displayed states only; mode and the armed flags are left as they are.
void cegui::barReset() {
    if (favourites != nullptr) favourites->setBlink(0);
    if (programSelector != nullptr) programSelector->setState(0);
    if (setButton != nullptr) setButton->setState(1);
    if (copyButton != nullptr) copyButton->setState(1);
    if (cnameedit != nullptr) cnameedit->setState(0);
    host.viewState().copyViewState = 0;
}

// Each character sets the control at the same position in order: '1' enables mouse input, anything
// else disables it. Position 5 holds no control. Reading stops at the terminator or after eight
// characters; controls past a shorter pattern keep their state.
void cegui::barEnable(const char* pattern) {
    if (pattern == nullptr) return;
    CView* order[8] = {favourites, setButton, programSelector, cnameedit,
                       copyButton, nullptr,   fileMenu,        aboutScreen};
    for (int32_t i = 0; i < 8 && pattern[i] != 0; ++i)
        if (order[i] != nullptr) order[i]->setMouseEnabled(pattern[i] == '1');
}

// Outside activity that ends an armed mode. With value -3, extra is the touched control's tag: set
// mode survives touches on the strip or set button, copy mode on the selector or copy button.
// Values -1 and -2 end either mode whatever was touched.
void cegui::activity(float value, intptr_t extra) {
    const int32_t s = integerPart(value);
    const EditMode m = mode.load();
    if (s == -3) {
        if (m == SetArmed && extra != kFavourites && extra != kSet)
            runCommand(kSetCancel, 0.0f, 0);
        else if (m == CopyArmed && extra != kProgram && extra != kCopy)
            runCommand(kCopyCancel, 0.0f, 0);
    } else if (s == -1 || s == -2) {
        if (m == SetArmed)
            runCommand(kSetCancel, 0.0f, 0);
        else if (m == CopyArmed)
            runCommand(kCopyCancel, 0.0f, 0);
    }
}

// One blink tick: each element in an armed mode toggles between its two states (strip blink 0/1,
// selector and buttons 1/2); others stay put.
void cegui::blinkStep() {
    if (favourites != nullptr && favourites->setMode.load())
        favourites->setBlink(favourites->blink.load() == 0 ? 1 : 0);
    if (programSelector != nullptr && programSelector->copyMode.load())
        programSelector->setState(programSelector->state.load() == 1 ? 2 : 1);
    if (setButton != nullptr && setButton->armed.load())
        setButton->setState(setButton->getState() == 1 ? 2 : 1);
    if (copyButton != nullptr && copyButton->armed.load())
        copyButton->setState(copyButton->getState() == 1 ? 2 : 1);
}
