/*
 * cegui is the editor window that mirrors the effect's knobs and program bar and turns the user's
 * actions into host edits and commands. Changes reported on other threads never touch controls
 * directly: parameter values wait in atomics marked by a bitmask, and commands, renamings and
 * resyncs wait in the announcement queue. idle() on the editor's thread drains both and applies
 * them. open() builds the frame and its controls and discards whatever was pending. close()
 * deletes the frame and nulls every control reference, so each use of a control checks for null
 * first.
 */
#include "editor/cegui.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "debug_trace.h"
#include "editor/controls.h"
#include "editor/editor_detail.h"

using namespace k27::editor_detail;

cegui::cegui(k27::EditorHost& host_, AudioEffect* effect_)
    : AEffGUIEditor(effect_), host(host_), levels(host_.meters()) {
    for (int32_t i = 0; i < kNumKnobGroups; ++i) {
        shownNormalized[i].store(0.0f, std::memory_order_relaxed);
        shownDisplay[i].store(0.0f, std::memory_order_relaxed);
    }
    // The qualified call runs this class's resetState without virtual dispatch.
    cegui::resetState();
    // With nextBlink equal to now, the first idle() does not return early and runs a blink step at
    // once.
    nextBlink = getTicks();
}

cegui::~cegui() {
    close();
    for (auto& cached : bitmapCache)
        if (cached != nullptr) {
            // Each cached bitmap gives up the reference the cache holds.
            cached->forget();
            cached = nullptr;
        }
}

void cegui::resetState() {
    rect.top = 0;
    rect.left = 0;
    rect.bottom = kHeight;
    rect.right = kWidth;
    frame = nullptr;
    mode.store(Normal);
    focusShown = false;
    focusIndex = 0;
    navTable = nullptr;
    knobGroupCount = meterGroupCount = ledGroupCount = 0;
    // The group controls are rebuilt at every open too; no stale reference survives.
    resetControlReferences();
    topBar = k27::TopBarDesc{};
    about = k27::AboutDesc{};
}

// ---------------------------------------------------------------- life cycle

bool cegui::getRect(ERect** r) {
    if (r == nullptr) return false;
    // The stored settings are applied once before the base class reports the rectangle, so the
    // host's first window has the stored size.
    settingsMenu.applyStoredOnce();
    return AEffGUIEditor::getRect(r); // the panel's rectangle at the editor's scale
}

bool cegui::open(void* parentWindow) {
    // Some hosts open twice without closing: the first window goes first.
    if (frame != nullptr) close();
    // Resetting after the close above starts every open from the same state, whether or not a
    // window was already up.
    resetState();
    settingsMenu.applyStored(); // the frame below opens at the stored (or the desktop's) size
    AEffGUIEditor::open(parentWindow);
    // The thread that opens the window is the one onEditorThread() compares against from now on.
    editorThread.store(std::this_thread::get_id());

    frame = new (std::nothrow) CFrame(CRect(0, 0, kWidth, kHeight), parentWindow, this);
    // On failure the half-made frame is released and the base class closed again, leaving the
    // editor as if open had never run.
    if (frame == nullptr || !frame->isOpen()) {
        debugTrace("cegui::open() NO WINDOW");
        if (frame != nullptr) frame->forget();
        frame = nullptr;
        AEffGUIEditor::close();
        return false;
    }
    if (CBitmap* background = loadBitmap(kBackgroundBitmap)) {
        frame->setBackground(background);
        background->forget();
    }

    // The layout sets the group counts and descriptions that the build loops below read, so it
    // must come first.
    buildLayout();
    afterLayout();
    navTable = makeNavTable();

    for (int32_t i = 0; i < knobGroupCount; ++i)
        buildKnobGroup(i);
    for (int32_t m = 0; m < meterGroupCount; ++m)
        buildMeter(m);
    if (ledGroupCount > 0) buildIndicator();
    if (about.present) buildAbout();
    if (topBar.present) buildTopBar();
    notice = new (std::nothrow) CNotice();
    if (notice != nullptr) frame->addView(notice); // the last view: over every other
    knobTipGiven = false;

    // Pending bits are dropped because the loop below reads every current value straight from the
    // host.
    pendingParameters.store(0);
    // Announcements made while closed are stale: the bar was just built afresh.
    for (k27::Announcement stale; announcements.pop(stale);) {
    }
    announcements.overflowed.store(false);
    // showParameter returns early while windowOpen is false, so the flag must be set before the
    // initial values are shown.
    windowOpen.store(true, std::memory_order_release);
    for (int32_t i = 0; i < kNumKnobGroups; ++i) {
        float normalized = 0.0f, display = 0.0f;
        host.parameterNow(i, normalized, display);
        showParameter(i, normalized, display);
    }
    postUpdate();
    return true;
}

void cegui::close() {
    // Clearing the flag first stops other threads from queueing or showing anything while the
    // frame is deleted.
    windowOpen.store(false, std::memory_order_release);
    editingSeen.store(false);
    if (frame != nullptr) {
        frame->forget(); // deletes every control
        frame = nullptr;
    }
    // The references are stale now; forget them so nothing can reach a deleted control.
    resetControlReferences();
    // navTable is null when open failed or no table was made, and deleting null does nothing.
    delete[] navTable;
    navTable = nullptr;
    AEffGUIEditor::close();
}

void cegui::resetControlReferences() {
    favourites = nullptr;
    setButton = nullptr;
    programSelector = nullptr;
    cnameedit = nullptr;
    copyButton = nullptr;
    fileMenu = nullptr;
    aboutScreen = nullptr;
    for (int32_t i = 0; i < kNumKnobGroups; ++i) {
        knobs[i] = nullptr;
        valueDisplays[i] = nullptr;
        valueEntries[i] = nullptr;
    }
    for (auto*& m : meters)
        m = nullptr;
    indicator = nullptr;
    notice = nullptr;
}

void cegui::idle() {
    const int32_t now = getTicks();
    if (frame != nullptr) {
        applyPendingParameters();
        applyPendingAnnouncements();
    }
    AEffGUIEditor::idle();
    if (frame != nullptr) {
        // Other threads cannot ask the frame; isEditing() gives them this snapshot from the last
        // idle.
        editingSeen.store(frame->isEditing(), std::memory_order_relaxed);
        // Meters and the indicator follow the audio on every idle.
        for (auto* m : meters)
            if (m != nullptr) m->setDirty();
        if (indicator != nullptr) indicator->setDirty();
    }
    // The signed difference keeps working when the tick counter wraps: now 100 and nextBlink 150
    // give -50, so the call returns until 150.
    if (now - nextBlink < 0) // wrap-safe "now < nextBlink"
        return;
    nextBlink = now + kBlinkPeriodMs;
    if (frame == nullptr || !topBar.present) return;
    blinkStep();
}

bool cegui::onEditorThread() const {
    return std::this_thread::get_id() == editorThread.load();
}

// ---------------------------------------------------------------- what the plug-in tells

void cegui::announceActivity(float kind, intptr_t extra) {
    // Activity is reported only while an edit mode is armed. The kinds used here are -1 for a
    // program change, -2 for a renaming and -3 for a parameter or command.
    if (mode.load() != Normal) setUIParameter(kActivity, kind, extra);
}

void cegui::parameterChanged(int32_t index, float normalized, float display) {
    announceActivity(-3.0f, index);
    showParameter(index, normalized, display);
}

void cegui::showParameter(int32_t index, float normalized, float display) {
    if (!windowOpen.load(std::memory_order_acquire)) return;
    traceParameter(index, display);
    if (index >= 0 && index < kNumKnobGroups) {
        shownNormalized[index].store(normalized, std::memory_order_relaxed);
        shownDisplay[index].store(display, std::memory_order_relaxed);
        // One bit per knob index. Several changes before the next idle collapse into one, and the
        // values stored last are the ones shown.
        pendingParameters.fetch_or(1u << index);
        // On the editor's thread the knob moves at once; otherwise idle() applies it.
        if (onEditorThread()) applyPendingParameters();
    }
    postUpdate();
}

void cegui::programChanged(int32_t program) {
    announceActivity(-1.0f);
    setUIParameter(kProgram, static_cast<float>(program), -1);
}

void cegui::programRenamed(int32_t program, const char* name) {
    announceActivity(-2.0f);
    if (!topBar.present || !windowOpen.load(std::memory_order_acquire)) return;
    if (onEditorThread()) {
        if (cnameedit != nullptr && mode.load() == Normal)
            nameCommand(-1.0f, reinterpret_cast<intptr_t>(name), program);
    } else {
        k27::Announcement a;
        a.tag = kName;
        a.value = -1.0f;
        a.program = program;
        // The text is copied into the announcement, cut to 23 characters, because the caller's
        // pointer may not live until the queue is drained.
        std::snprintf(a.name, sizeof a.name, "%s", name != nullptr ? name : "");
        announcements.push(a);
    }
    postUpdate();
}

void cegui::command(int32_t tag, float value, intptr_t extra) {
    announceActivity(-3.0f, tag);
    setUIParameter(tag, value, extra);
}

void cegui::beginEdit(int32_t index) {
    host.beginEdit(index);
}

void cegui::endEdit(int32_t index) {
    host.endEdit(index);
}

void cegui::applyPendingParameters() {
    // The exchange takes the bits and clears them in one step; a bit set after it waits for the
    // next call.
    uint32_t bits = pendingParameters.exchange(0);
    // The loop stops once no bits are left: with bits 0b101, knob 0 is applied, knob 1 is skipped
    // and knob 2 is applied.
    for (int32_t i = 0; bits != 0; ++i, bits >>= 1) {
        if (!(bits & 1u)) continue;
        if (knobs[i] != nullptr)
            knobs[i]->setValue(shownNormalized[i].load(std::memory_order_relaxed));
        if (valueDisplays[i] != nullptr)
            valueDisplays[i]->setValue(shownDisplay[i].load(std::memory_order_relaxed));
        // The focus marker shows the value as it is now.
        if (focusShown && i == focusIndex) showFocus(true);
    }
}

void cegui::applyPendingAnnouncements() {
    bool any = false;
    k27::Announcement a;
    while (announcements.pop(a)) {
        any = true;
        // A resync carries no command; the resync after the loop is its whole effect.
        if (a.tag == kResyncOnly) continue;
        // Only a renaming queued from another thread carries its text in the announcement's name.
        if (a.tag == kName && a.value == -1.0f) {
            if (cnameedit != nullptr && mode.load() == Normal)
                nameCommand(-1.0f, reinterpret_cast<intptr_t>(a.name), a.program);
            continue;
        }
        runCommand(a.tag, a.value, a.extra);
    }
    // Whatever was announced, and even when announcements were lost, the bar
    // ends up showing the programs as the effect holds them.
    if (announcements.overflowed.exchange(false) || any) {
        resyncBar();
        postUpdate();
    }
}

void cegui::bankChanged() {
    announceActivity(-1.0f);
    if (!windowOpen.load(std::memory_order_acquire)) return;
    if (onEditorThread()) {
        resyncBar();
    } else {
        k27::Announcement a;
        a.tag = kResyncOnly;
        announcements.push(a);
    }
    postUpdate();
}

// Keys the host passes on: Escape closes an open pop-up (program or file menu), as a click
// outside it does; Return and Escape answer an open question. Everything else stays the host's.
int32_t cegui::onKeyDown(VstKeyCode& key) {
    // The host's virtual key numbers.
    constexpr unsigned char kVirtualReturn = 4, kVirtualEscape = 6, kVirtualEnter = 19;
    // Escape is recognised by the host's virtual key or by ASCII 27, whichever the host fills in.
    const bool escape = key.virt == kVirtualEscape || key.character == 27;
    const bool enter = key.virt == kVirtualReturn || key.virt == kVirtualEnter ||
                       key.character == '\r' || key.character == '\n';
    // -1 tells the host the key was not used here; 1 tells it the key was used.
    if (frame == nullptr) return -1;
    if (frame->getPopup() != nullptr && escape) {
        frame->closePopup();
        return 1;
    }
    // An open question answers to Enter and Escape from the host's keys too.
    if (dynamic_cast<CQuestion*>(frame->getModalView()) != nullptr && (escape || enter)) {
        CKeyCode code;
        code.virt = escape ? kVKeyEscape : kVKeyReturn;
        return frame->onKeyDown(code);
    }
    return -1;
}
bool cegui::backgroundMenu(const CPoint& where) {
    return settingsMenu.popup(where);
}

int32_t cegui::onKeyUp(VstKeyCode&) {
    return -1;
}

int32_t cegui::vendorRequest(int32_t, intptr_t, void*, float) {
    return 0;
}

bool cegui::isEditing() {
    if (!windowOpen.load(std::memory_order_acquire)) return false;
    // On the editor's thread the frame is asked directly; elsewhere the snapshot from the last
    // idle is used.
    if (onEditorThread()) return frame != nullptr && frame->isEditing();
    return editingSeen.load(std::memory_order_relaxed);
}

void cegui::valueChanged(CDrawContext*, CControl* control) {
    if (control == nullptr) return;
    const float v = control->getValue();
    const int32_t t = control->getTag();
    // Tags 0 to kNumKnobGroups-1 belong to the knobs; every other tag is a command.
    if (t >= 0 && t < kNumKnobGroups) {
        host.automate(t, v); // a knob: the host records automation
        // Dragging around the knob jumps to where the pointer points; the first such drag in
        // a window tells once how to drag in a straight line instead.
        if (!knobTipGiven && knobs[t] != nullptr && knobs[t]->isDraggingAround()) {
            knobTipGiven = true;
            const CRect& r = knobs[t]->getViewSize();
            tell("Tip: hold Alt to drag a knob straight up and down (right click the "
                 "background for the knob mode)",
                 CPoint(r.left + r.width() / 2, kKnobTipTop));
        }
    } else if (control == fileMenu && askBeforeFileEntry(v)) {
        // runs when the user has answered
    } else {
        command(t, v, 0);
    }
    control->setDirty();
}

void cegui::tell(const std::string& text, const CPoint& where) {
    if (notice != nullptr) notice->show(text, where);
}

// ---------------------------------------------------------------- commands

void cegui::setUIParameter(int32_t tag, float value, intptr_t extra) {
    // Without a top bar only kAboutOn and the tags from kValueEntry upward are carried out.
    if (!topBar.present && tag != kAboutOn && tag < kValueEntry) return;
    if (!windowOpen.load(std::memory_order_acquire)) return;
    if (!onEditorThread()) {
        // From another thread (host automation, a host's program change) the
        // command only waits in order; the editor's thread carries it out.
        if (tag == kBarEnable) return; // its text belongs to the caller
        k27::Announcement a;
        a.tag = tag;
        a.value = value;
        a.extra = extra;
        // For a renaming the text is copied now, since only the pointer in extra would otherwise
        // travel.
        if (tag == kName && value == -1.0f) {
            a.extra = 0;
            a.program = -1; // the program current when it is carried out
            const char* name = reinterpret_cast<const char*>(extra);
            if (name != nullptr) std::snprintf(a.name, sizeof a.name, "%s", name);
        }
        announcements.push(a);
        postUpdate();
        return;
    }
    runCommand(tag, value, extra);
    postUpdate();
}

void cegui::runCommand(int32_t tag, float value, intptr_t extra) {
    // The mode is read once, so every case below judges by the same mode.
    const EditMode m = mode.load();
    switch (tag) {
    case kAboutOn:
        if (value == 1.0f) debugTrace("-------------------------------------------");
        return;
    case kAboutOff:
        debugTrace("cegui::setUIParameter(kAboutOff) NOT AVAILABLE");
        return;
    case kFavourites:
        if (favourites != nullptr && (m == Normal || m == SetArmed)) favouriteClicked(value);
        return;
    case kSet:
        if (setButton != nullptr) setClicked();
        return;
    case kSetCancel:
        if (setButton != nullptr) setCancel();
        return;
    case kProgram:
        // A program may be chosen in Normal mode or while a copy is armed, when the choice picks
        // the copy's target.
        if (programSelector != nullptr && (m == Normal || m == CopyArmed))
            programCommand(value, extra);
        return;
    case kName:
        if (cnameedit != nullptr && m == Normal) nameCommand(value, extra);
        return;
    case kCopy:
        if (copyButton != nullptr) copyClicked();
        return;
    case kCopyCancel:
        if (copyButton != nullptr) copyCancel();
        return;
    case kFile:
        if (fileMenu != nullptr && m == Normal) fileCommand(value);
        return;
    case kBarReset:
        barReset();
        return;
    case kBarEnable:
        barEnable(reinterpret_cast<const char*>(extra));
        return;
    case kActivity:
        activity(value, extra);
        return;
    case kSetFocus:
        if (m == Normal && navTable != nullptr) keyboardFocus(value);
        return;
    case kNudge:
        if (m == Normal && focusShown) nudge(value);
        return;
    default:
        break;
    }
    // Value-entry tags follow kValueEntry, one for each knob group.
    if (tag >= kValueEntry && tag < kValueEntry + kNumKnobGroups) {
        if (m == Normal) typedValue(tag);
        return;
    }
    if (m == Normal) debugTrace("cegui::setUIParameter(default) NOT AN OPTION", tag);
}

cedit* cegui::getEditItem(int32_t tag) {
    if (tag >= kValueEntry && tag < kValueEntry + kNumKnobGroups)
        return valueEntries[tag - kValueEntry];
    debugTrace("cegui::getEditItem() OUT OF RANGE", tag);
    return nullptr;
}

void cegui::typedValue(int32_t tag) {
    cedit* entry = getEditItem(tag);
    if (entry == nullptr) return;
    char text[CTextEdit::kMaxText];
    entry->getText(text);
    // An empty field is a cancelled entry and leaves the value alone.
    if (k27::isEmptyText(text)) return;
    const int32_t i = tag - kValueEntry;
    // A field committed as it was shown changes nothing: its text is the value rounded.
    if (valueDisplays[i] != nullptr) {
        char shown[256];
        valueDisplays[i]->getDisplayText(shown);
        if (std::strcmp(shown, text) == 0) return;
    }
    const float u = float(k27::readTypedNumber(text));
    // The typed number is in display units; the parameter's info turns it into the normalized 0..1
    // value the host expects.
    const float n = normalizedFromDisplay(paramInfos()[static_cast<size_t>(i)], u);
    // The host hears of the typed value as one edit, so that it shows and saves what plays.
    host.setParameter(i, n);
}

void cegui::keyboardFocus(float value) {
    // -1 switches the focus marker on or off without moving it.
    if (value == -1.0f) {
        focusShown = !focusShown;
        char text[96];
        std::snprintf(text, sizeof text, "cegui::setUIParameter(kSetFocus) -1.f we're %s at %ld",
                      focusShown ? "FOCUSSED" : "NOT FOCUSSED", long(focusIndex));
        debugTrace(text);
        showFocus(focusShown);
        return;
    }
    if (value >= 0.0f && value <= 3.0f && focusShown) {
        showFocus(false);
        // navTable holds four neighbours per knob, one for each direction 0..3: with focusIndex 2
        // and value 1 the new index is navTable[9].
        focusIndex = navTable[focusIndex * 4 + int32_t(value)];
        showFocus(true);
    }
}

void cegui::showFocus(bool on) {
    if (focusIndex < 0 || focusIndex >= kNumKnobGroups) return;
    cedit* entry = valueEntries[focusIndex];
    if (entry != nullptr) {
        // State 1 marks the focused entry, and its text is filled with the value shown so it can
        // be edited in place.
        entry->setState(on ? 1 : 0);
        if (on && valueDisplays[focusIndex] != nullptr) {
            char text[256];
            valueDisplays[focusIndex]->getDisplayText(text);
            entry->setText(text);
        }
    }
    if (!on && valueDisplays[focusIndex] != nullptr) valueDisplays[focusIndex]->setDirty();
}

void cegui::nudge(float value) {
    if (focusIndex < 0 || focusIndex >= kNumKnobGroups) return;
    // The step is a hundredth of the normalized range per unit of value: value 1 from a shown 0.5
    // asks for 0.51.
    host.setParameter(focusIndex,
                      value * 0.01f + shownNormalized[focusIndex].load(std::memory_order_relaxed));
}
