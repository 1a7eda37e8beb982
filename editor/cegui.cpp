#include "editor/cegui.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "debug_trace.h"
#include "editor/controls.h"
#include "plugin/vst_effect.h"

namespace {

constexpr int32_t kWidth = 901;
constexpr int32_t kHeight = 223;
constexpr int32_t kBackgroundBitmap = 10001;
constexpr int32_t kBlinkPeriodMs = 200;
constexpr int32_t kEntriesPerColumn = 32;

constexpr const char* kEnableAll = "11111?11";
constexpr const char* kEnableSetMode = "11000?00";
constexpr const char* kEnableCopyMode = "00101?00";

void release(CBitmap* bitmap) {
    if (bitmap != nullptr) bitmap->forget();
}

CRect rectOf(const k27::ViewDesc& v) {
    return CRect(v.left, v.top, v.left + v.width, v.top + v.height);
}

// The integer part of a command value; kNoIndex for values that have none
// (not a number, or beyond any index), so garbage from a host selects nothing.
constexpr int32_t kNoIndex = INT32_MIN;
int32_t integerPart(float v) {
    if (!(v > -1.0e9f && v < 1.0e9f)) return kNoIndex;
    return int32_t(v);
}

// The visible part of a stored name (after its two-character prefix).
const char* visiblePart(const char* name) {
    return std::strlen(name) >= 2 ? name + 2 : name + std::strlen(name);
}

} // namespace

cegui::cegui(vst_effect* effect_, const ParamRecord* params_, k27::EngineMeters* meters_)
    : AEffGUIEditor(effect_), effect(effect_), params(params_), levels(meters_) {
    for (int32_t i = 0; i < kNumKnobGroups; ++i) {
        shownNormalized[i].store(0.0f, std::memory_order_relaxed);
        shownDisplay[i].store(0.0f, std::memory_order_relaxed);
    }
    cegui::resetState();
    nextBlink = getTicks();
}

cegui::~cegui() {
    close();
    for (auto& cached : bitmapCache)
        if (cached != nullptr) {
            cached->forget();
            cached = nullptr;
        }
}

// A bitmap for a control (the caller holds one reference), or null when its
// resource cannot be loaded (the control then stays absent). Decoded pictures
// are kept for the editor's life, so reopening the window does not decode
// every bitmap again.
cflashbutton* cegui::buildFlashButton(const k27::ButtonDesc& desc) {
    if (!desc.view.present()) return nullptr;
    CBitmap* strip = loadBitmap(desc.bitmap);
    if (strip == nullptr) return nullptr;
    auto* button = new (std::nothrow) cflashbutton(rectOf(desc.view), this, desc.tag, 3,
                                                   strip->getHeight() / 3, strip, CPoint(0, 0));
    strip->forget();
    if (button == nullptr) return nullptr;
    frame->addView(button);
    button->setState(1);
    return button;
}

CBitmap* cegui::loadBitmap(int32_t id) {
    for (CBitmap* cached : bitmapCache)
        if (cached != nullptr && cached->getResourceId() == id) {
            cached->remember();
            return cached;
        }
    CBitmap* bitmap = new (std::nothrow) CBitmap(id);
    if (bitmap == nullptr) return nullptr;
    if (!bitmap->isLoaded()) {
        bitmap->forget();
        return nullptr;
    }
    for (auto& slot : bitmapCache)
        if (slot == nullptr) {
            slot = bitmap;
            bitmap->remember(); // the cache's reference
            break;
        }
    return bitmap;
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
    *r = &rect;
    return true;
}

bool cegui::open(void* parentWindow) {
    // Some hosts open twice without closing: the first window goes first.
    if (frame != nullptr) close();
    resetState();
    AEffGUIEditor::open(parentWindow);
    editorThread.store(std::this_thread::get_id());

    frame = new (std::nothrow) CFrame(CRect(0, 0, kWidth, kHeight), parentWindow, this);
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

    pendingParameters.store(0);
    // Announcements made while closed are stale: the bar was just built afresh.
    for (k27::Announcement stale; announcements.pop(stale);) {
    }
    announcements.overflowed.store(false);
    windowOpen.store(true, std::memory_order_release);
    if (params != nullptr) {
        float display[kNumKnobGroups];
        {
            auto lock = effect->lockState(); // a host thread may be changing them
            for (int32_t i = 0; i < kNumKnobGroups; ++i)
                display[i] = params[i].display;
        }
        for (int32_t i = 0; i < kNumKnobGroups; ++i)
            setParameter(i, display[i]);
    }
    postUpdate();
    return true;
}

void cegui::close() {
    windowOpen.store(false, std::memory_order_release);
    editingSeen.store(false);
    if (frame != nullptr) {
        frame->forget(); // deletes every control
        frame = nullptr;
    }
    // The references are stale now; forget them so nothing can reach a deleted control.
    resetControlReferences();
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
}

void cegui::idle() {
    const int32_t now = getTicks();
    if (frame != nullptr) {
        applyPendingParameters();
        applyPendingAnnouncements();
    }
    AEffGUIEditor::idle();
    if (frame != nullptr) {
        editingSeen.store(frame->isEditing(), std::memory_order_relaxed);
        // Meters and the indicator follow the audio on every idle.
        for (auto* m : meters)
            if (m != nullptr) m->setDirty();
        if (indicator != nullptr) indicator->setDirty();
    }
    if (now - nextBlink < 0) // wrap-safe "now < nextBlink"
        return;
    nextBlink = now + kBlinkPeriodMs;
    if (frame == nullptr || !topBar.present) return;
    blinkStep();
}

bool cegui::onEditorThread() const {
    return std::this_thread::get_id() == editorThread.load();
}

void cegui::setParameter(int32_t index, float display) {
    if (!windowOpen.load(std::memory_order_acquire)) return;
    traceParameter(index, display);
    if (index >= 0 && index < kNumKnobGroups) {
        shownNormalized[index].store(effect->getParameter(index), std::memory_order_relaxed);
        shownDisplay[index].store(display, std::memory_order_relaxed);
        pendingParameters.fetch_or(1u << index);
        if (onEditorThread()) applyPendingParameters();
    }
    postUpdate();
}

void cegui::applyPendingParameters() {
    uint32_t bits = pendingParameters.exchange(0);
    for (int32_t i = 0; bits != 0; ++i, bits >>= 1) {
        if (!(bits & 1u)) continue;
        if (knobs[i] != nullptr)
            knobs[i]->setValue(shownNormalized[i].load(std::memory_order_relaxed));
        if (valueDisplays[i] != nullptr)
            valueDisplays[i]->setValue(shownDisplay[i].load(std::memory_order_relaxed));
    }
}

void cegui::applyPendingAnnouncements() {
    bool any = false;
    k27::Announcement a;
    while (announcements.pop(a)) {
        any = true;
        if (a.tag == kResyncOnly) continue;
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
// outside it does. Everything else stays the host's.
int32_t cegui::onKeyDown(VstKeyCode& key) {
    constexpr unsigned char kVirtualEscape = 23;
    if (frame != nullptr && frame->getPopup() != nullptr &&
        (key.virt == kVirtualEscape || key.character == 27)) {
        frame->closePopup();
        return 1;
    }
    return -1;
}
int32_t cegui::onKeyUp(VstKeyCode&) {
    return -1;
}

int32_t cegui::vendorRequest(int32_t, intptr_t, void*, float) {
    return 0;
}

bool cegui::isEditing() {
    if (!windowOpen.load(std::memory_order_acquire)) return false;
    if (onEditorThread()) return frame != nullptr && frame->isEditing();
    return editingSeen.load(std::memory_order_relaxed);
}

void cegui::valueChanged(CDrawContext*, CControl* control) {
    if (control == nullptr) return;
    const float v = control->getValue();
    const int32_t t = control->getTag();
    if (t >= 0 && t < kNumKnobGroups)
        effect->setParameterAutomated(t, v); // a knob: the host records automation
    else
        effect->setParameter(t, v); // a command: comes back through setUIParameter
    control->setDirty();
}

// ---------------------------------------------------------------- building

void cegui::buildKnobGroup(int32_t i) {
    const k27::KnobGroupDesc& d = knobGroups[i];
    if (!d.head.present()) return;
    // Controls are indexed by the parameter of their entry tag, so a panel may
    // fill its groups in any order.
    const int32_t index = d.entry.tag - kValueEntry;
    if (index < 0 || index >= kNumKnobGroups) return;

    if (d.knob.view.present()) {
        CBitmap* cap = loadBitmap(d.knob.backgroundBitmap);
        CBitmap* handle = loadBitmap(d.knob.handleBitmap);
        if (cap != nullptr && handle != nullptr) {
            CRect r(d.knob.view.left, d.knob.view.top, d.knob.view.left + cap->getWidth(),
                    d.knob.view.top + cap->getHeight());
            auto* knob = new (std::nothrow) CKnob(r, this, index, cap, handle, CPoint(0, 0));
            if (knob != nullptr) {
                knob->setTransparency(true);
                knob->setInsetValue(d.knob.inset);
                knob->setWheelInc(1.0f);
                knob->setZoomFactor(2.0f);
                frame->addView(knob);
                knobs[index] = knob;
            }
        }
        release(cap);
        release(handle);
    }

    if (d.display.view.present()) {
        auto* display = new (std::nothrow) cvaluedisplay(rectOf(d.display.view), nullptr, 0);
        if (display != nullptr) {
            display->setFont(d.display.fontId);
            display->setFontColor(k27::toCColor(d.display.fontColour));
            display->setBackColor(k27::toCColor(d.display.backgroundColour));
            display->setMouseEnabled(false);
            display->setStringConvert(d.display.formatter);
            frame->addView(display);
            valueDisplays[index] = display;
        }
    }

    if (d.entry.view.present()) {
        auto* entry = new (std::nothrow)
            cedit(rectOf(d.entry.view), this, d.entry.tag, d.entry.fieldKind, nullptr, nullptr, 0);
        if (entry != nullptr) {
            entry->setFont(4);
            entry->setTransparency(true);
            entry->setFontColor(k27::toCColor(d.display.fontColour));
            entry->setBackColor(k27::toCColor(k27::colourWhite));
            entry->setFrameColor(k27::toCColor(k27::colourWhite));
            entry->setText("0.0");
            entry->setHoriAlign(kCenterText);
            entry->linkedDisplay = valueDisplays[index];
            frame->addView(entry);
            valueEntries[index] = entry;
        }
    }
}

void cegui::buildMeter(int32_t m) {
    const k27::MeterDesc& d = meterGroups[m].meter;
    if (!meterGroups[m].head.present() || !d.view.present()) return;
    CBitmap* lit = loadBitmap(d.litBitmap);
    CBitmap* unlit = loadBitmap(d.unlitBitmap);
    if (lit != nullptr && unlit != nullptr) {
        CRect r(d.view.left, d.view.top, d.view.left + lit->getWidth(),
                d.view.top + lit->getHeight());
        auto* meter = new (std::nothrow) cmeter(r, lit, unlit, lit->getHeight(), kVertical);
        if (meter != nullptr) {
            meter->setDecreaseStepValue(d.fallStep);
            meter->levelSource = d.levelSource;
            meter->meterMode = d.meterMode;
            meter->setValue(0.0f);
            meter->setOldValue(0.0f);
            frame->addView(meter);
            meters[m] = meter;
        }
    }
    release(lit);
    release(unlit);
}

void cegui::buildIndicator() {
    const k27::IndicatorDesc& d = ledGroups[0].indicator;
    if (!ledGroups[0].head.present() || !d.view.present()) return;
    auto* led = new (std::nothrow) cled(rectOf(d.view));
    if (led == nullptr) return;
    led->onColour = k27::toCColor(d.onColour);
    led->offColour = k27::toCColor(d.offColour);
    led->flagSource = d.flagSource;
    led->setTransparency(true);
    led->setMouseEnabled(false);
    frame->addView(led);
    indicator = led;
}

void cegui::buildAbout() {
    if (!about.click.present() || !about.open.present()) return;
    CBitmap* picture = loadBitmap(about.bitmap);
    if (picture == nullptr) return;
    auto* screen = new (std::nothrow) caboutscreen(rectOf(about.click), this, kAboutOn, picture,
                                                   rectOf(about.open), CPoint(0, 0));
    release(picture);
    if (screen == nullptr) return;
    frame->addView(screen);
    aboutScreen = screen;
}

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
            auto* strip8 = new (std::nothrow)
                cfavourites(rectOf(topBar.favourites.view), this, topBar.favourites.tag, 8,
                            strip->getHeight() / 8, 8, strip, CPoint(0, 0));
            strip->forget();
            if (strip8 != nullptr) {
                frame->addView(strip8);
                favourites = strip8;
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
            if (effect->hostCanFileSelect) {
                for (const char* entry :
                     {"Save Preset Bank...", "Load Preset Bank...", "-", "Save Preset...",
                      "Load Preset...", "-", "Save As Default Preset Bank",
                      "Load Default Preset Bank", "-", "Restore Factory Presets"})
                    menu->addEntry(entry);
            } else {
                for (const char* entry : {"Save As Default Preset Bank", "Load Default Preset Bank",
                                          "-", "Restore Factory Presets"})
                    menu->addEntry(entry);
            }
            frame->addView(menu);
            fileMenu = menu;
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

// ---------------------------------------------------------------- commands

void cegui::setUIParameter(int32_t tag, float value, intptr_t extra) {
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
        if (tag == kName && value == -1.0f) {
            a.extra = 0;
            a.program = effect->getProgram();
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
    if (entry == nullptr || params == nullptr) return;
    char text[CTextEdit::kMaxText];
    entry->getText(text);
    if (k27::isEmptyText(text)) return;
    const int32_t i = tag - kValueEntry;
    const float u = float(k27::readTypedNumber(text));
    const float n = normalizedFromDisplay(params, i, u);
    // The host hears of the typed value as one edit, so that it shows and saves what plays.
    effect->editorEdit([&] { effect->setParameter(i, n); });
}

void cegui::keyboardFocus(float value) {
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
        focusIndex = navTable[focusIndex * 4 + int32_t(value)];
        showFocus(true);
    }
}

void cegui::showFocus(bool on) {
    if (focusIndex < 0 || focusIndex >= kNumKnobGroups) return;
    cedit* entry = valueEntries[focusIndex];
    if (entry != nullptr) {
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
    effect->editorEdit([&] {
        effect->setParameter(focusIndex, value * 0.01f + effect->getParameter(focusIndex));
    });
}

// ---------------------------------------------------------------- program bar

int32_t cegui::currentProgram() {
    const int32_t p = effect->getProgram();
    return p < 0 || p >= kNumPrograms ? 0 : p;
}

void cegui::programName(int32_t program, char* text) {
    text[0] = 0;
    effect->getProgramNameIndexed(0, program, text);
    text[kProgramNameSize - 1] = 0;
}

void cegui::currentEntry(char* text) {
    text[0] = 0;
    if (programSelector != nullptr) programSelector->getEntry(programSelector->getCurrent(), text);
}

int32_t cegui::rebuildFavourites() {
    if (favourites == nullptr) return 0;
    int32_t slots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    char name[kProgramNameSize + 1];
    for (int32_t p = 0; p < kNumPrograms; ++p) {
        programName(p, name);
        if (name[0] >= '1' && name[0] <= '8')
            slots[name[0] - '1'] = p; // a later program with the same digit takes the slot
    }
    const int32_t cur = effect->getProgram();
    int32_t selected = 0;
    for (int32_t k = 0; k < 8; ++k) {
        favourites->programOf[k].store(slots[k]);
        if (selected == 0 && slots[k] == cur) selected = k + 1;
    }
    favourites->setDirty();
    return selected;
}

void cegui::setFavouriteMarker(int32_t program, char ch) {
    if (program < 0 || program >= kNumPrograms) return;
    if (programSelector != nullptr) {
        char entry[COptionMenu::kMaxEntryText];
        if (programSelector->getEntry(program, entry) && entry[0] != 0) {
            entry[0] = ch;
            programSelector->setEntry(program, entry);
        }
    }
    auto lock = effect->lockState();
    if (effect->programs) (*effect->programs)[program].name[0] = ch;
}

int32_t cegui::syncFavourite(int32_t arg) {
    if (favourites == nullptr || programSelector == nullptr) return 0;
    const int32_t p = arg < 0 ? -1 - arg : effect->getProgram();
    if (p < 0 || p >= kNumPrograms) return favourites->selected.load();
    char name[kProgramNameSize + 1];
    programName(p, name);
    const int32_t d = name[0] >= '1' && name[0] <= '8' ? name[0] - '0' : 0;
    int32_t s = 0;
    for (int32_t k = 0; k < 8; ++k)
        if (favourites->programOf[k].load() == p) s = k + 1;
    if (d != 0 && favourites->programOf[d - 1].load() != -1) s = d;
    favourites->selected.store(0);
    if (s != 0) {
        setFavouriteMarker(favourites->programOf[s - 1].load(), ' ');
        favourites->programOf[s - 1].store(-1);
    }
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

void cegui::favouriteClicked(float value) {
    const int32_t k = integerPart(value * 7.0f);
    if (k < 0 || k > 7) return;
    bool stored = false;
    if (setButton != nullptr && setButton->armed.load() && favourites->setMode.load()) {
        const int32_t p =
            programSelector != nullptr ? programSelector->getCurrent() : currentProgram();
        const int32_t old = favourites->programOf[k].load();
        favourites->programOf[k].store(p);
        setButton->armed.store(0);
        favourites->setMode.store(0);
        mode.store(Normal);
        barEnable(kEnableAll);
        if (old != -1) setFavouriteMarker(old, ' ');
        setFavouriteMarker(p, char('1' + k));
        stored = true;
    }
    const int32_t program = favourites->programOf[k].load();
    if (program != -1) {
        favourites->selected.store(k + 1);
        effect->editorEdit([&] { effect->setProgram(program); });
    }
    if (stored && frame != nullptr) frame->setDirty();
}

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

void cegui::programCommand(float value, intptr_t extra) {
    const int32_t s = integerPart(value);
    if (s == kNoIndex) return;
    if (extra == 0) {
        effect->editorEdit([&] { selectFromMenu(s); });
        return;
    }
    if (extra == -1) {
        if (s < 0 || s >= kNumPrograms) return;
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
        barReset();
    }
}

// A program chosen in the pop-up: copied onto first while the copy button is armed.
void cegui::selectFromMenu(int32_t s) {
    const int32_t cur = effect->getProgram();
    if (copyButton != nullptr && copyButton->armed.load() && programSelector->copyMode.load()) {
        if (cur != s && s >= 0 && s < kNumPrograms && cur >= 0 && cur < kNumPrograms) {
            auto lock = effect->lockState();
            ProgramBank& bank = *effect->programs;
            std::memcpy(bank[s].name, bank[cur].name, sizeof bank[s].name);
            bank[s].name[0] = ' ';
            bank[s].name[1] = ' ';
            std::memcpy(bank[s].values, bank[cur].values, sizeof bank[s].values);
        }
        copyButton->armed.store(0);
        programSelector->copyMode.store(0);
        mode.store(Normal);
        effect->copyViewState = 0;
        barEnable(kEnableAll);
        if (s >= 0 && s < kNumPrograms) syncFavourite(-1 - s); // program s leaves any slot it held
    }
    effect->setProgram(s);
    if (frame != nullptr) frame->setDirty();
}

void cegui::nameCommand(float value, intptr_t extra, int32_t program) {
    if (value == 0.0f) {
        char entry[COptionMenu::kMaxEntryText];
        currentEntry(entry);
        char text[CTextEdit::kMaxText];
        cnameedit->getText(text);
        char full[CTextEdit::kMaxText + 2];
        std::snprintf(full, sizeof full, "%.2s%s", entry, text);
        if (std::strcmp(full, entry) != 0) effect->setProgramName(full);
        return;
    }
    if (value == -1.0f) {
        // The renamed program: the current one, or the one that was current
        // when a renaming from another thread was announced.
        const int32_t current = programSelector->getCurrent();
        if (program < 0 || program >= kNumPrograms) program = current;
        const char* name = reinterpret_cast<const char*>(extra);
        if (name == nullptr) name = "";
        char entry[COptionMenu::kMaxEntryText] = {};
        programSelector->getEntry(program, entry);
        if (std::strcmp(name, entry) != 0) {
            syncFavourite(-1 - program);
            programSelector->setEntry(program, name);
            if (program == current) cnameedit->setText(visiblePart(name));
        }
        return;
    }
    debugTrace("cegui::cnameedit (NO OPTION)", value);
}

void cegui::copyClicked() {
    switch (mode.load()) {
    case Normal: {
        const int32_t state = copyButton->getState();
        if (state == 0) return;
        if (state == 1) {
            copyButton->armed.store(1);
            if (programSelector != nullptr) programSelector->copyMode.store(1);
            mode.store(CopyArmed);
            effect->savedViewState = effect->copyViewState;
            effect->copyViewState = 2;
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

void cegui::copyCancel() {
    copyButton->armed.store(0);
    if (programSelector != nullptr) programSelector->copyMode.store(0);
    mode.store(Normal);
    effect->copyViewState = effect->savedViewState;
    copyButton->setState(1);
    if (programSelector != nullptr) programSelector->setState(effect->savedViewState);
    barEnable(kEnableAll);
}

void cegui::fileCommand(float value) {
    // A load changes the current program's values: the host hears of each as one edit.
    effect->editorEdit([&] { runFileCommand(value); });
}

void cegui::runFileCommand(float value) {
    const int32_t index = integerPart(value);
    int32_t result = 0;
    bool ran = true;
    if (effect->hostCanFileSelect) {
        switch (index) {
        case 0:
            result = effect->saveFXB(2);
            break;
        case 1:
            result = effect->loadFXB(2);
            break;
        case 3:
            result = effect->saveFXP();
            break;
        case 4:
            result = effect->loadFXP();
            break;
        case 6:
            result = effect->saveFXB(1);
            break;
        case 7:
            result = effect->loadFXB(1);
            break;
        case 9:
            result = effect->loadFXB(3);
            break;
        default:
            ran = false;
            break;
        }
    } else {
        switch (index) {
        case 0:
            result = effect->saveFXB(1);
            break;
        case 1:
            result = effect->loadFXB(1);
            break;
        case 3:
            result = effect->loadFXB(3);
            break;
        default:
            ran = false;
            break;
        }
    }
    (void)result; // the file operations trace their own outcome
    // A load that failed half-way may have changed some programs and not
    // others: bring every entry and slot back in line with the stored names.
    if (ran) resyncBar();
}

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

void cegui::barReset() {
    if (favourites != nullptr) favourites->setBlink(0);
    if (programSelector != nullptr) programSelector->setState(0);
    if (setButton != nullptr) setButton->setState(1);
    if (copyButton != nullptr) copyButton->setState(1);
    if (cnameedit != nullptr) cnameedit->setState(0);
    effect->copyViewState = 0;
}

void cegui::barEnable(const char* pattern) {
    if (pattern == nullptr) return;
    CView* order[8] = {favourites, setButton, programSelector, cnameedit,
                       copyButton, nullptr,   fileMenu,        aboutScreen};
    for (int32_t i = 0; i < 8 && pattern[i] != 0; ++i)
        if (order[i] != nullptr) order[i]->setMouseEnabled(pattern[i] == '1');
}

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
