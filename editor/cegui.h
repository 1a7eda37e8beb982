// cegui: the editor base. Owns the editor state, builds the controls from the
// description records that a concrete panel fills in, routes every control
// change and runs the command protocol (setUIParameter). Its units: cegui.cpp
// (lifecycle, the hand-over from other threads, routing, commands), panel.cpp
// (building the controls, the bitmap cache) and program_bar.cpp (the bar).
//
// The plug-in is reached only through the seam (editor/editor_seam.h): the
// editor asks its k27::EditorHost and is told through k27::EditorView.
//
// Threads: the host opens, idles and closes the editor on its user-interface
// thread, and all drawing and window work happens there. The plug-in tells
// the editor from whichever thread changed something; from any thread but the
// editor's own those notices only store values and requests in atomics, which
// idle applies to the controls. The editor takes no lock of its own and holds
// none of the plug-in's while it asks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "editor/announcement_queue.h"
#include "editor/editor_seam.h"
#include "editor/settings_menu.h"
#include "engine/param_table.h"
#include "editor/view_desc.h"
#include "kit/vstgui.h"

class CKnob;
class cvaluedisplay;
class cedit;
class cmeter;
class cled;
class cflashbutton;
class cfavourites;
class cmenu;
class caboutscreen;

enum EditMode : int32_t { Normal = 0, SetArmed = 1, CopyArmed = 2 };

class cegui : public AEffGUIEditor, public CControlListener, public k27::EditorView {
  public:
    // The command tags of setUIParameter, shared with the plug-in.
    using enum k27::EditorTag;
    static constexpr int32_t kNumKnobGroups = kParamCount;
    static constexpr int32_t kNumMeters = 4;

    // `effect`: the VST 2 effect this editor is attached to, or null for another face.
    cegui(k27::EditorHost& host, AudioEffect* effect);
    ~cegui() override;

    // ---- the effect's and the host's calls ----
    bool getRect(ERect** rect) override;
    bool open(void* parentWindow) override; // false (0) when no window could be made
    void close() override;
    void idle() override;
    // Gestures on the controls go to the plug-in.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;
    // postUpdate (any thread) is the kit's: it requests the update step at the next idle.
    // A right click on the panel's background: the settings menu (size, knob mode).
    bool backgroundMenu(const CPoint& where) override;
    // The size the host asks for (a factor, such as LV2's ui:scaleFactor): the default while
    // the user has chosen none. Call before the editor opens.
    void setHostScale(double factor) { settingsMenu.setHostScale(factor); }
    // -1 (the host keeps the key) but for Escape on a pop-up and Return/Escape on a question.
    int32_t onKeyDown(VstKeyCode& key) override;
    int32_t onKeyUp(VstKeyCode& key) override;   // -1
    virtual int32_t vendorRequest(int32_t arg1, intptr_t arg2, void* pointer, float value);
    // True while one of the editor's text fields is being edited.
    bool isEditing();
    // ---- what the plug-in tells (any thread; see editor_seam.h) ----
    void parameterChanged(int32_t index, float normalized, float display) override;
    void programChanged(int32_t program) override;
    void programRenamed(int32_t program, const char* name) override;
    // The whole bank changed (a session or a file restored it); the bar reads every name
    // again at once on the editor's thread, else at the next idle.
    void bankChanged() override;
    // A command someone else sends: the same as the editor's own controls.
    void command(int32_t tag, float value, intptr_t extra) override;

    // The editor's edit-mode word (armed set or copy).
    std::atomic<EditMode> mode{Normal};

    // The command entry: a tag of the command table, a value, and an integer or
    // a text (a const char* cast to intptr_t) as extra.
    void setUIParameter(int32_t tag, float value = 0.f, intptr_t extra = 0);

    // Every control reports a user change here.
    void valueChanged(CDrawContext* context, CControl* control) override;

    // ---- the concrete panel's hooks ----
    virtual void resetState();
    virtual void buildLayout() {}
    virtual signed char* makeNavTable() { return nullptr; } // 22 x 4, owned by the caller
    virtual void traceParameter(int32_t index, float value) { (void)index, (void)value; }
    virtual void afterLayout() {}

    // ---- commands and the program bar ----
    cedit* getEditItem(int32_t tag);
    void showFocus(bool on);
    int32_t rebuildFavourites();
    void setFavouriteMarker(int32_t program, char ch);
    int32_t syncFavourite(int32_t arg);
    // No program but `program` keeps favourite digit `digit` (1..8) in its name.
    void clearDigitElsewhere(int32_t program, int32_t digit);

    // ---- editor state ----
    using AEffGUIEditor::frame; // the open window; null while closed
    using AEffGUIEditor::rect;  // what getRect reports: 0, 0, 223, 901
    int32_t origin[2] = {0, 0};
    int32_t size[2] = {0, 0};
    int32_t nextBlink = 0;
    bool focusShown = false;
    int32_t focusIndex = 0;
    signed char* navTable = nullptr;
    int32_t knobGroupCount = 0, meterGroupCount = 0, ledGroupCount = 0;

    cfavourites* favourites = nullptr;
    cflashbutton* setButton = nullptr;
    cmenu* programSelector = nullptr;
    cedit* cnameedit = nullptr;
    cflashbutton* copyButton = nullptr;
    cmenu* fileMenu = nullptr;
    caboutscreen* aboutScreen = nullptr;
    CKnob* knobs[kNumKnobGroups] = {};
    cvaluedisplay* valueDisplays[kNumKnobGroups] = {};
    cedit* valueEntries[kNumKnobGroups] = {};
    cmeter* meters[kNumMeters] = {};
    cled* indicator = nullptr;
    // A word for the user where they acted (an empty favourite slot, a tip on knob drags).
    CNotice* notice = nullptr;

    k27::KnobGroupDesc knobGroups[kNumKnobGroups];
    k27::MeterGroupDesc meterGroups[kNumMeters];
    k27::LedGroupDesc ledGroups[1];
    k27::TopBarDesc topBar;
    k27::AboutDesc about;

    k27::EditorHost& host;     // the plug-in, as far as the editor may reach it
    k27::EngineMeters* levels; // the level cells and the modulation light the meters show

  private:
    // An announcement that only asks for the resync every idle with announcements ends with.
    static constexpr int32_t kResyncOnly = -1000;
    bool onEditorThread() const;
    // A change someone else made cancels an armed mode (an activity of the protocol).
    void announceActivity(float kind, intptr_t extra = 0);
    // Stores a value for the controls; applied at once on the editor's thread.
    void showParameter(int32_t index, float normalized, float display);
    void resetControlReferences();
    void applyPendingParameters();
    void applyPendingAnnouncements();
    void runCommand(int32_t tag, float value, intptr_t extra);
    void typedValue(int32_t tag);
    void keyboardFocus(float value);
    void nudge(float value);
    void buildKnobGroup(int32_t index);
    void buildMeter(int32_t index);
    void buildIndicator();
    void buildAbout();
    void buildTopBar();
    void favouriteClicked(float value);
    void setClicked();
    void setCancel();
    void programCommand(float value, intptr_t extra);
    void selectFromMenu(int32_t program);
    void nameCommand(float value, intptr_t extra, int32_t program = -1);
    void copyClicked();
    void copyCancel();
    void fileCommand(float value);
    // A file menu entry that discards what the user has (the bank, the default bank) asks
    // once before it runs: true when it asked (the answer runs the entry or not).
    bool askBeforeFileEntry(float value);
    void tell(const std::string& text, const CPoint& where);
    void chooseFileFor(k27::FileAction action);
    void barReset();
    void barEnable(const char* pattern);
    void activity(float value, intptr_t extra);
    void blinkStep();
    void resyncBar();
    int32_t currentProgram();
    void programName(int32_t program, char* text);
    void currentEntry(char* text);

    // Values that setParameter stored for the controls (any thread), applied
    // on the editor's thread.
    std::atomic<float> shownNormalized[kNumKnobGroups];
    std::atomic<float> shownDisplay[kNumKnobGroups];
    std::atomic<uint32_t> pendingParameters{0};
    // Commands and announcements made on other threads, applied in order on
    // the editor's thread at the next idle (never from inside a call of the
    // effect, which may hold its state lock), followed by a resync of the bar.
    k27::AnnouncementQueue announcements;
    // The thread that opened the window (the editor's own), and whether it is open.
    std::atomic<std::thread::id> editorThread{};
    std::atomic<bool> windowOpen{false};
    // isEditing as of the last idle, for callers on other threads.
    std::atomic<bool> editingSeen{false};
    // The tip on linear knob drags was given in this window.
    bool knobTipGiven = false;
    CBitmap* loadBitmap(int32_t id);
    // The set or copy button of a present record, added to the frame in its normal frame;
    // null when the record is absent or the strip cannot be loaded.
    cflashbutton* buildFlashButton(const k27::ButtonDesc& desc);
    CBitmap* bitmapCache[16] = {};
    // The stored size and knob mode, applied before the host first reads the rectangle and at
    // every open; and the menu that changes them.
    SettingsMenu settingsMenu{*this};
};
