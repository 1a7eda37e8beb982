/*
 * Draws the editor's own controls and turns their clicks into reports. Each is a thin subclass of
 * a kit control that overrides drawing or mouse handling. Most keep their look in an atomic word:
 * setState or setBlink stores it and marks the control dirty, and draw reads it with relaxed loads
 * when the frame redraws. The meter and the light also read cells that another thread writes
 * through levelSource and flagSource. Every colour comes from the named table through toCColor.
 */
#include "editor/controls.h"

#include <cmath>
#include <cstdio>

#include "engine/dsp_math.h"

using k27::toCColor;

// ---- cvaluedisplay ----

cvaluedisplay::cvaluedisplay(const CRect& size, CBitmap* background, int32_t style)
    : CParamDisplay(size, background, style) {}

void cvaluedisplay::draw(CDrawContext* context) {
    // The mode is saved and restored so the OR drawing this display may turn on does not leak into
    // later controls drawn with the same context.
    const CDrawMode previous = context->getDrawMode();
    if (orMode) context->setDrawMode(kOrMode);
    CParamDisplay::draw(context);
    context->setDrawMode(previous);
}

// ---- cedit ----

cedit::cedit(const CRect& size, CControlListener* listener, int32_t tag, int32_t kind,
             const char* text, CBitmap* background, int32_t style)
    : CTextEdit(size, listener, tag, text, background, style), fillRect(size), fieldKind(kind) {
    // fillRect starts two pixels left of the view. Draw fills it and moves the text 2 pixels right
    // again, so the text begins at the view's own left edge.
    fillRect.offset(-2, 0);
}

void cedit::setState(int32_t s) {
    state.store(s, std::memory_order_relaxed);
    setDirty();
}

void cedit::draw(CDrawContext* context) {
    // While the user types, the kit's own edit drawing is used unchanged.
    if (isEditing()) {
        CTextEdit::draw(context);
        return;
    }
    char text[kMaxText];
    // Fields of kind 9 paint only while state is 1. Otherwise they mark linkedDisplay dirty and
    // paint nothing, which leaves the display under them visible.
    if (fieldKind == 9) {
        if (getState() == 1) {
            // The keyboard focus: the field's text in the lit colour on white.
            getText(text);
            context->setFillColor(toCColor(k27::colourWhite));
            context->fillRect(getViewSize());
            context->setFont(fontID);
            context->setFontColor(toCColor(k27::colourLedOn));
            context->drawString(text, getViewSize(), false, kCenterText);
        } else if (linkedDisplay != nullptr) {
            // Nothing of its own: the value field underneath shows through.
            linkedDisplay->setDirty();
        }

        return;
    }
    getText(text);
    context->setFillColor(toCColor(k27::colourWhite));
    context->fillRect(fillRect);
    context->setFont(fontID);
    // State 0 gives brown text; any other state gives the lit colour.
    context->setFontColor(toCColor(getState() == 0 ? k27::colourBrown : k27::colourLedOn));
    CRect textRect = fillRect;
    textRect.left += 2;
    context->drawString(text, textRect, false, kLeftText);
}

CMouseEventResult cedit::onMouseDown(CPoint& where, const int32_t& buttons) {
    // Only a left click on an enabled field is taken; any other click is returned unhandled.
    if (!(buttons & kLButton) || !getMouseEnabled()) return kMouseEventNotHandled;
    if (fieldKind == 9 && linkedDisplay != nullptr && !isEditing()) {
        // The edit box opens with exactly what the field shows.
        char text[256];
        linkedDisplay->getDisplayText(text);
        setText(text);
    }
    return CTextEdit::onMouseDown(where, buttons);
}

// ---- cmeter ----

cmeter::cmeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
               int32_t style)
    : CVuMeter(size, onBitmap, offBitmap, nbLed, style) {}

void cmeter::draw(CDrawContext* context) {
    // Only in mode 2 with a level source does the meter compute its value here. Otherwise it draws
    // whatever value was stored elsewhere.
    if (meterMode == 2 && levelSource != nullptr) {
        // The peak since the last redraw, in dB over a 60 dB range; reading
        // clears the cell so the next redraw sees only newer peaks.
        const float level = levelSource->load(std::memory_order_relaxed);
        levelSource->store(0.0f, std::memory_order_relaxed);
        // A peak 30 dB below full scale gives -30/60 + 1 = 0.5. A peak at -60 dB or lower gives 0
        // or less and is held at 0, and anything above 0 dB is capped at 1.
        float v = fastDb(level) / 60.0f + 1.0f;
        if (!(v >= 0.0f)) v = 0.0f; // silence, and anything that is not a number
        value.store(v > 1.0f ? 1.0f : v, std::memory_order_relaxed);
    }
    CVuMeter::draw(context);
}

// ---- cled ----

cled::cled(const CRect& size) : CParamDisplay(size) {}

void cled::draw(CDrawContext* context) {
    const bool on = flagSource != nullptr && flagSource->load(std::memory_order_relaxed) != 0;
    context->setFillColor(on ? onColour : offColour);
    const CRect& r = getViewSize();
    // Two overlapping fills, one a pixel shorter and one a pixel narrower, leave the four corner
    // pixels unpainted, so the light has clipped corners.
    context->fillRect(CRect(r.left, r.top + 1, r.right, r.bottom - 1));
    context->fillRect(CRect(r.left + 1, r.top, r.right - 1, r.bottom));
}

// ---- cflashbutton ----

cflashbutton::cflashbutton(const CRect& size, CControlListener* listener, int32_t tag,
                           int32_t subPixmaps, CCoord heightOfOneImage, CBitmap* background,
                           const CPoint& offset)
    : CAutoAnimation(size, listener, tag, subPixmaps, heightOfOneImage, background, offset) {
    openWindow();
}

void cflashbutton::setState(int32_t s) {
    state.store(s, std::memory_order_relaxed);
    // The value is the offset of the frame in the strip; for example, state 2 with 20-pixel images
    // gives 40.
    CControl::setValue(float(s * heightOfOneImage));
    setDirty();
}

CMouseEventResult cflashbutton::onMouseDown(CPoint&, const int32_t& buttons) {
    if (!(buttons & kLButton) || !getMouseEnabled()) return kMouseEventNotHandled;
    // The click reports the frame that shows; the editor decides what it means.
    CControl::setValue(float(getState() * heightOfOneImage));
    setDirty();
    valueChanged();
    return kMouseEventHandled;
}

// ---- cfavourites ----

cfavourites::cfavourites(const CRect& size, CControlListener* listener, int32_t tag,
                         int32_t subPixmaps, CCoord heightOfOneImage, int32_t positions,
                         CBitmap* background, const CPoint& offset)
    : CHorizontalSwitch(size, listener, tag, subPixmaps, heightOfOneImage, positions, background,
                        offset) {
    CControl::setValue(0.1f);
    for (int32_t i = 0; i < 8; ++i) {
        // There are eight cells, 15 pixels apart and 14 wide, with a one-pixel gap between them;
        // cell 2 spans left+30 to left+44. A programOf of -1 marks a slot as empty.
        cells[i] = CRect(size.left + 15 * i, size.top - 1, size.left + 15 * i + 14, size.bottom);
        programOf[i].store(-1, std::memory_order_relaxed);
    }
}

void cfavourites::setBlink(int32_t b) {
    blink.store(b, std::memory_order_relaxed);
    setDirty();
}

void cfavourites::draw(CDrawContext* context) {
    CHorizontalSwitch::draw(context);
    context->setFont(4);
    const bool lit = blink.load(std::memory_order_relaxed) == 1; // 2 draws as 0
    const int32_t sel = selected.load(std::memory_order_relaxed);
    static const char digits[] = "12345678";
    for (int32_t i = 0; i < 8; ++i) {
        k27::Rgb fill, digit;
        // An empty slot is drawn as empty even if it is the selected one, because this test comes
        // first.
        if (programOf[i].load(std::memory_order_relaxed) == -1) {
            fill = lit ? k27::colourGreen : k27::colourLightGrey;
            digit = lit ? k27::colourLightGrey : k27::colourOrange;
        } else if (i == sel - 1) {
            fill = lit ? k27::colourLightBlue : k27::colourBrown;
            digit = lit ? k27::colourBlack : k27::colourWhite;
        } else {
            fill = lit ? k27::colourBlack : k27::colourWhite;
            digit = lit ? k27::colourLightBlue : k27::colourBrown;
        }
        // The cells reach one row above the strip; a redraw of the strip covers
        // only its own rectangle, so the fill stays inside it and the picture
        // does not depend on what was drawn before.
        CRect cell = cells[i];
        cell.bound(getViewSize());
        context->setFillColor(toCColor(fill));
        context->fillRect(cell);
        context->setFontColor(toCColor(digit));
        const char text[2] = {digits[i], 0};
        // The digit is placed in the unclipped cell, moved 2 pixels right.
        CRect r = cells[i];
        r.left += 2;
        context->drawString(text, r, false, kCenterText);
    }
}

CMouseEventResult cfavourites::onMouseDown(CPoint& where, const int32_t& buttons) {
    // The strip is marked dirty before the switch handles the click, so all eight cells are drawn
    // again with their markers.
    setDirty();
    return CHorizontalSwitch::onMouseDown(where, buttons);
}

// ---- cmenu ----

CMouseEventResult cmenucaption::onMouseDown(CPoint& where, const int32_t& buttons) {
    // The caption hands clicks to its menu; with no menu attached, the click is not handled.
    return menu ? menu->onMouseDown(where, buttons) : kMouseEventNotHandled;
}

cmenu::cmenu(const CRect& size, CControlListener* listener, int32_t tag, int32_t kind,
             int32_t style)
    : COptionMenu(size, listener, tag, nullptr, nullptr, style), menuKind(kind), textRect(size) {
    // The box fill and the number leave the rightmost 9 pixels of the menu untouched.
    textRect.right -= 9;
}

void cmenu::setState(int32_t s) {
    state.store(s, std::memory_order_relaxed);
    setDirty();
}

void cmenu::draw(CDrawContext* context) {
    // Only kind 5 draws anything here; for other kinds this method draws nothing and does not call
    // the kit's menu drawing.
    if (menuKind == 5) {
        k27::Rgb fill = k27::colourWhite, text = k27::colourBrown;
        // State 1 gives red text on white, state 2 light blue on black, and any other state brown
        // on white.
        switch (state.load(std::memory_order_relaxed)) {
        case 1:
            text = k27::colourRed;
            break;
        case 2:
            fill = k27::colourBlack;
            text = k27::colourLightBlue;
            break;
        default:
            break;
        }
        context->setFillColor(toCColor(fill));
        context->fillRect(textRect);
        char number[16];
        // shownProgram counts from zero, so program 0 is shown as "1". The cast to long matches
        // %ld on every platform.
        std::snprintf(number, sizeof number, "%ld",
                      long(shownProgram.load(std::memory_order_relaxed)) + 1);
        context->setFont(4);
        context->setFontColor(toCColor(text));
        CRect r = textRect;
        r.left += 2;
        context->drawString(number, r, false, kCenterText);
    }
}

// ---- caboutscreen ----

caboutscreen::caboutscreen(const CRect& size, CControlListener* listener, int32_t tag,
                           CBitmap* background, const CRect& toDisplay, const CPoint& offset)
    : CSplashScreen(size, listener, tag, background, toDisplay, offset), closedRect(size) {}

void caboutscreen::draw(CDrawContext* context) {
    CSplashScreen::draw(context);
    // The version line appears only while the screen is open, in a 30-pixel band that starts 34
    // pixels below the top of the display rectangle.
    if (isOpen()) {
        const CRect& open = getDisplayRect();
        context->setFont(1);
        context->setFontColor(toCColor(k27::colourLedOn));
        context->drawString("K27 v1.03", CRect(open.left, open.top + 34, open.right, open.top + 64),
                            false, kCenterText);
    }
}
