// The editor's own controls: kit controls with the drawing and clicks that
// this panel needs. Values and states may be set from any thread (relaxed
// atomics); drawing and mouse handling run on the editor's thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "editor/colours.h"
#include "kit/vstgui.h"

namespace k27 {
inline CColor toCColor(Rgb c) {
    return MakeCColor(c.r, c.g, c.b);
}
} // namespace k27

// A value field: the kit's parameter display drawn in OR mode, so its black
// frame line leaves the white box of the panel as it is.
class cvaluedisplay : public CParamDisplay {
  public:
    cvaluedisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    void draw(CDrawContext* context) override;

    bool orMode = true;
};

// A text field. Kind 9 lies over a value field and opens with that field's
// text; kind 8 is the program name field.
class cedit : public CTextEdit {
  public:
    cedit(const CRect& size, CControlListener* listener, int32_t tag, int32_t fieldKind,
          const char* text = nullptr, CBitmap* background = nullptr, int32_t style = 0);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    void setState(int32_t s);
    int32_t getState() const { return state.load(std::memory_order_relaxed); }

    CRect fillRect; // the field moved 2 pixels to the left
    std::atomic<int32_t> state{0};
    int32_t fieldKind;
    cvaluedisplay* linkedDisplay = nullptr;
};

// A level meter in decibels: reads (and clears) a peak cell of the engine at
// every redraw and shows -60..0 dB over its height.
class cmeter : public CVuMeter {
  public:
    cmeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
           int32_t style = kVertical);
    void draw(CDrawContext* context) override;

    int32_t meterMode = 2;
    std::atomic<float>* levelSource = nullptr;
};

// The modulation indicator: a 7 x 7 dot without its corners that follows a
// flag of the engine.
class cled : public CParamDisplay {
  public:
    explicit cled(const CRect& size);
    void draw(CDrawContext* context) override;

    CColor onColour{}, offColour{};
    const std::atomic<uint8_t>* flagSource = nullptr;
};

// The set and copy buttons: three frames (pale, normal, red). A click reports
// without changing the frame; the editor decides what it means.
class cflashbutton : public CAutoAnimation {
  public:
    cflashbutton(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                 CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    void setState(int32_t s);
    int32_t getState() const { return state.load(std::memory_order_relaxed); }

    std::atomic<int32_t> state{0};
    std::atomic<int32_t> armed{0};
};

// The favourites strip: eight numbered cells, one per favourite slot.
class cfavourites : public CHorizontalSwitch {
  public:
    cfavourites(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                CCoord heightOfOneImage, int32_t positions, CBitmap* background,
                const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    void setBlink(int32_t b);

    CRect cells[8];
    std::atomic<int32_t> selected{0}; // 1-based slot of the current program, 0 for none
    std::atomic<int32_t> blink{0};
    std::atomic<int32_t> setMode{0};
    std::atomic<int32_t> programOf[8]; // program on each slot, -1 for none
};

// A caption drawn on the panel that opens the menu beside it when clicked, as the menu's own
// button does (and not while that menu takes no mouse input).
class cmenucaption : public CView {
  public:
    cmenucaption(const CRect& size, COptionMenu* menu) : CView(size), menu(menu) {}
    void draw(CDrawContext*) override {}
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

  private:
    COptionMenu* menu; // a sibling in the same frame: both go when the frame goes
};

// The program selector (kind 5, shows the program number) and the file menu
// (kind 6, draws nothing: its caption is on the panel).
class cmenu : public COptionMenu {
  public:
    cmenu(const CRect& size, CControlListener* listener, int32_t tag, int32_t menuKind,
          int32_t style);
    void draw(CDrawContext* context) override;
    void setState(int32_t s);

    int32_t menuKind;
    CRect textRect; // the control without the 9 pixels of the drawn arrow
    std::atomic<int32_t> shownProgram{0};
    std::atomic<int32_t> state{0};
    std::atomic<int32_t> copyMode{0};
};

// The about screen: the logo opens the about picture with the version line.
class caboutscreen : public CSplashScreen {
  public:
    caboutscreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                 const CRect& toDisplay, const CPoint& offset = CPoint());
    void draw(CDrawContext* context) override;

    CRect closedRect;
};
