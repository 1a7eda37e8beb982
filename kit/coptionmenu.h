// COptionMenu: a control that pops up a menu of entries.
//
// Entries are texts; an entry "-" is a separator. The pop-up lays the entries
// out in columns of getNbItemsPerColumn() entries (all in one column when 0),
// and with the style kCheckStyle the current entry carries a check mark; any
// entry may carry one of its own too (setChecked: menus of several choices). A
// left click (mouse input on) opens the pop-up: on X11 an override-redirect
// window of its own below the control, offscreen an overlay (kit/offscreen.h
// clicks it). Choosing an entry sets the value and the current entry to the
// entry's index, separators counted, and reports to the listener; a press
// outside the pop-up or Escape closes it without a report.
//
// Drawing of the closed control: as a CParamDisplay with the current entry's
// text, no text with kNoTextStyle.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "kit/atomic_text.h"
#include "kit/cparamdisplay.h"

class COptionMenu : public CParamDisplay {
  public:
    static constexpr size_t kMaxEntryText = 128;

    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag,
                CBitmap* background = nullptr, CBitmap* bgWhenClick = nullptr, int32_t style = 0);
    ~COptionMenu() override;

    // Entries are added and removed on the UI thread; setEntry may run on any.
    bool addEntry(const char* text, int32_t index = -1); // -1 appends
    bool setEntry(int32_t index, const char* text);
    bool removeEntry(int32_t index);
    bool removeAllEntry();
    int32_t getNbEntries() const { return static_cast<int32_t>(entries.size()); }
    // Copies entry `index` into out (kMaxEntryText bytes); false when outside.
    bool getEntry(int32_t index, char* out) const;
    static bool isSeparator(const char* text) { return text && text[0] == '-' && text[1] == 0; }

    // The current entry (any thread); -1 for none. setValue(i) sets it too.
    bool setCurrent(int32_t index);
    int32_t getCurrent() const { return current.load(std::memory_order_relaxed); }
    void setValue(float v) override;

    // A check mark on entry `index` whatever the current entry (UI thread).
    bool setChecked(int32_t index, bool checked);
    bool isChecked(int32_t index) const;

    void setNbItemsPerColumn(int32_t n) { itemsPerColumn = n < 0 ? 0 : n; }
    int32_t getNbItemsPerColumn() const { return itemsPerColumn; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    // Called by the frame when the pop-up closes: chosen = entry index, or -1
    // when cancelled.
    virtual void popupClosed(int32_t chosen);
    // The index of the last entry chosen (-1 before any).
    int32_t getLastResult() const { return lastResult; }

  protected:
    CBitmap* bgWhenClick = nullptr;

  private:
    std::vector<std::unique_ptr<k27::kit::AtomicText<kMaxEntryText>>> entries;
    std::vector<bool> checks; // one per entry
    std::atomic<int32_t> current{-1};
    int32_t itemsPerColumn = 0;
    int32_t lastResult = -1;
};
