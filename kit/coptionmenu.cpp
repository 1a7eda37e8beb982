/*
 * Implements a pop-up menu control on top of CParamDisplay. The entry texts live in a vector of
 * atomic text buffers, with a parallel vector of check flags kept in step by every insert and
 * erase. current holds the chosen index (-1 for none), and vmax tracks the entry count minus 1, so
 * the control's value spans the indices. A click asks the frame to open the pop-up, and the frame
 * calls popupClosed with the result, which sets the current entry and reports to the listener.
 */
#include "kit/coptionmenu.h"

#include <cmath>

#include "kit/cbitmap.h"
#include "kit/cframe.h"

COptionMenu::COptionMenu(const CRect& rect, CControlListener* l, int32_t t, CBitmap* background,
                         CBitmap* whenClicked, int32_t s)
    : CParamDisplay(rect, background, s), bgWhenClick(whenClicked) {
    // CParamDisplay is built with no listener and tag 0, so both are set here.
    listener = l;
    tag = t;
    vmin = 0.0f;
    vmax = 0.0f;
    if (bgWhenClick) bgWhenClick->remember();
}

COptionMenu::~COptionMenu() {
    if (bgWhenClick) bgWhenClick->forget();
}

bool COptionMenu::addEntry(const char* text, int32_t index) {
    auto entry = std::make_unique<k27::kit::AtomicText<kMaxEntryText>>();
    entry->set(text);
    // Any index outside 0..count-1 (including the default -1) appends rather than failing, so
    // addEntry always returns true.
    if (index < 0 || index >= getNbEntries()) {
        entries.push_back(std::move(entry));
        checks.push_back(false);
    } else {
        entries.insert(entries.begin() + index, std::move(entry));
        checks.insert(checks.begin() + index, false);
    }
    // vmax follows the entry count, so a value of count-1 still selects the last entry.
    vmax = static_cast<float>(getNbEntries() - 1);
    return true;
}

bool COptionMenu::setEntry(int32_t index, const char* text) {
    if (index < 0 || index >= getNbEntries()) return false;
    entries[static_cast<size_t>(index)]->set(text);
    setDirty();
    return true;
}

bool COptionMenu::removeEntry(int32_t index) {
    if (index < 0 || index >= getNbEntries()) return false;
    entries.erase(entries.begin() + index);
    checks.erase(checks.begin() + index);
    vmax = static_cast<float>(std::max(getNbEntries() - 1, 0));
    // If the removed entry held the current index or one after it, current drops to the new last
    // entry, or to -1 when the list becomes empty.
    if (getCurrent() >= getNbEntries()) current.store(getNbEntries() - 1);
    setDirty();
    return true;
}

bool COptionMenu::removeAllEntry() {
    entries.clear();
    checks.clear();
    vmax = 0.0f;
    current.store(-1);
    setDirty();
    return true;
}

bool COptionMenu::getEntry(int32_t index, char* out) const {
    // out is emptied first, so a failing index still leaves a valid empty string; draw relies on
    // this when current is -1.
    out[0] = 0;
    if (index < 0 || index >= getNbEntries()) return false;
    entries[static_cast<size_t>(index)]->get(out);
    return true;
}

bool COptionMenu::setChecked(int32_t index, bool checked) {
    if (index < 0 || index >= getNbEntries()) return false;
    checks[static_cast<size_t>(index)] = checked;
    return true;
}

bool COptionMenu::isChecked(int32_t index) const {
    return index >= 0 && index < getNbEntries() && checks[static_cast<size_t>(index)];
}

bool COptionMenu::setCurrent(int32_t index) {
    // -1 is accepted and means no entry; the control's value is then 0.
    if (index < -1 || index >= getNbEntries()) return false;
    current.store(index, std::memory_order_relaxed);
    CControl::setValue(static_cast<float>(index < 0 ? 0 : index));
    setDirty();
    return true;
}

void COptionMenu::setValue(float v) {
    if (!std::isfinite(v)) return;
    // A finite value is truncated to an index. An index outside the entries leaves current
    // unchanged but still sets the control's value.
    const auto index = static_cast<int32_t>(v);
    if (index >= 0 && index < getNbEntries()) current.store(index, std::memory_order_relaxed);
    CControl::setValue(v);
}

void COptionMenu::draw(CDrawContext* context) {
    char text[kMaxEntryText] = "";
    if (!(style & kNoTextStyle)) getEntry(getCurrent(), text);
    drawText(context, text);
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const int32_t& buttons) {
    if (!getMouseEnabled() || !(buttons & kLButton)) return kMouseEventNotHandled;
    if (frame) frame->openPopup(this);
    return kMouseEventHandled;
}

void COptionMenu::popupClosed(int32_t chosen) {
    // Cancellation (-1) and stale indices are dropped without a report.
    if (chosen < 0 || chosen >= getNbEntries()) return;
    char text[kMaxEntryText];
    getEntry(chosen, text);
    // Separators cannot be chosen: picking one closes the pop-up without changing anything.
    if (isSeparator(text)) return;
    // lastResult is set before setCurrent and the listener call, so a listener that reads
    // getLastResult sees the new choice.
    lastResult = chosen;
    setCurrent(chosen);
    valueChanged();
}
