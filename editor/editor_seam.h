// The seam between the editor and the plug-in that shows it.
//
// Two small interfaces and the tags both sides share. The editor knows its plug-in only through
// EditorHost; the plug-in knows its editor only through EditorView. Nothing else crosses.
//
// Threads and locks.
//  - The editor calls EditorHost from its own thread and never holds a lock of the plug-in while
//    it does. An EditorHost may tell the editor (EditorView) about the changes a request made
//    before the request returns, but only after it has released its own locks: the editor may
//    ask again while it handles the news.
//  - The plug-in calls EditorView from any thread, after it has released its own locks. Every
//    notice carries what the editor needs to show it, so the editor never asks back for a value
//    it was just handed. From any thread but the editor's own, a notice is only stored; the
//    editor applies it at its next idle, in order.
#pragma once

#include <cstdint>

#include "core/engine_meters.h"

namespace k27 {

// The editor's command tags. Its controls report with them, and anyone may send them to the
// editor (a VST 2 host through setParameter with an index from 1000 on).
enum EditorTag : int32_t {
    kAboutOn = 1000,
    kAboutOff = 1001,
    kFavourites = 1002,
    kSet = 1003,
    kSetCancel = 1004,
    kProgram = 1005,
    kName = 1006,
    kCopy = 1007,
    kCopyCancel = 1008,
    kFile = 1009,
    kBarReset = 1010,
    kBarEnable = 1011,
    kActivity = 1012,
    kSetFocus = 1013,
    kNudge = 1014,
    kValueEntry = 2000, // + parameter index
};

// The file menu's actions.
enum class FileAction : int32_t {
    SaveBank,        // to a file the user chooses
    LoadBank,        // from a file the user chooses
    SaveProgram,     // the current program, to a file the user chooses
    LoadProgram,     // into the current program, from a file the user chooses
    SaveDefaultBank, // the bank as the default bank
    LoadDefaultBank, // the default bank
    RestoreFactory,  // the factory programs
};

// Two words the editor keeps in its plug-in, so that they outlive a closed window.
struct EditorViewState {
    int32_t copyViewState = 0;  // 2 while copy mode is armed, 0 otherwise
    int32_t savedViewState = 0; // copyViewState as it was when copy mode was armed
};

// What the editor may ask of its plug-in. Names are kProgramNameSize bytes with their NUL.
class EditorHost {
  public:
    virtual ~EditorHost() = default;

    // ---- parameters (index 0..kParamCount-1; normalized 0..1) ----
    // The value and its display value now: for a window that has just opened.
    virtual void parameterNow(int32_t index, float& normalized, float& display) = 0;
    // A person drags a control: the host hears begin, every value as automation, and end.
    virtual void beginEdit(int32_t index) = 0;
    virtual void automate(int32_t index, float normalized) = 0;
    virtual void endEdit(int32_t index) = 0;
    // A value set at once (typed, nudged): one whole gesture for the host, when it changes the
    // value at all.
    virtual void setParameter(int32_t index, float normalized) = 0;

    // ---- programs ----
    virtual int32_t currentProgram() = 0;
    virtual void programName(int32_t program, char* name) = 0;
    // A person chose a program: the host hears of the values that changed.
    virtual void selectProgram(int32_t program) = 0;
    // The current program's name and values onto `destination`, which loses any favourite mark.
    virtual void copyCurrentProgramTo(int32_t destination) = 0;
    // The current program's new name (stored in the usual form).
    virtual void renameCurrentProgram(const char* name) = 0;
    // The first character of a program's name: a favourite digit '1'..'8', or a blank.
    virtual void setFavouriteMark(int32_t program, char mark) = 0;

    // ---- files ----
    // Whether the host offers its own file selector for the chosen-file actions. When it does
    // not, the editor asks the user with its own dialog and passes the path.
    virtual bool hostCanSelectFiles() = 0;
    // Runs a file action; its result code (0 done, -2 cancelled, other values failures).
    virtual int32_t fileAction(FileAction action) = 0;
    // A chosen-file action on a file the editor's own dialog chose; the result as above.
    virtual int32_t fileActionAt(FileAction action, const char* path) = 0;
    // The default bank file's path ("" when there is none), for the dialog's shortcuts.
    virtual const char* defaultBankFile() = 0;

    // ---- what the editor keeps and watches ----
    virtual EditorViewState& viewState() = 0;
    // The level cells and the modulation light the meters show; null when there are none.
    virtual EngineMeters* meters() = 0;
};

// What the plug-in tells its editor.
class EditorView {
  public:
    virtual ~EditorView() = default;
    // A parameter changed (index 0..kParamCount-1): its normalized and its display value.
    virtual void parameterChanged(int32_t index, float normalized, float display) = 0;
    // Another program became the current one.
    virtual void programChanged(int32_t program) = 0;
    // A program's name changed.
    virtual void programRenamed(int32_t program, const char* name) = 0;
    // Any number of programs changed at once (a bank was loaded or restored).
    virtual void bankChanged() = 0;
    // A command of the editor's protocol, sent by someone else (tag, value, extra).
    virtual void command(int32_t tag, float value, intptr_t extra) = 0;
};

} // namespace k27
