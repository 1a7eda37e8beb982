/*
 * Implements the splash control's open and close. A left click on the closed area opens the
 * picture as the frame's modal view, and a click on the open picture closes it. Either way the
 * control reports through valueChanged(). unSplash() closes it without reporting.
 */
#include "kit/csplashscreen.h"

#include "kit/cbitmap.h"
#include "kit/cdrawcontext.h"
#include "kit/cframe.h"

CSplashScreen::CSplashScreen(const CRect& rect, CControlListener* l, int32_t t, CBitmap* background,
                             const CRect& display, const CPoint& off)
    : CControl(rect, l, t, background), toDisplay(display), keepSize(rect), offset(off) {}

CSplashScreen::~CSplashScreen() = default;

void CSplashScreen::draw(CDrawContext* context) {
    if (!isOpen() || !pBackground) return;
    if (transparent)
        pBackground->drawTransparent(context, toDisplay, offset);
    else
        pBackground->draw(context, toDisplay, offset);
}

CMouseEventResult CSplashScreen::onMouseDown(CPoint&, const int32_t& buttons) {
    if (!getMouseEnabled() || !(buttons & kLButton)) return kMouseEventNotHandled;
    if (!isOpen()) {
        // When the frame refuses the modal view, because another one is already up, the click is
        // used up and nothing opens.
        if (frame && !frame->setModalView(this)) return kMouseEventHandled;
        // Saves the current rectangle, even if it was moved after construction, so that closing
        // restores it.
        keepSize = size;
        setValue(1.0f);
        setViewSize(toDisplay);
    } else {
        setValue(0.0f);
        setViewSize(keepSize);
        if (frame) {
            frame->setModalView(nullptr);
            frame->setDirty();
        }
    }
    valueChanged();
    return kMouseEventHandled;
}

void CSplashScreen::unSplash() {
    if (!isOpen()) return;
    setValue(0.0f);
    setViewSize(keepSize);
    if (frame) {
        // Ends the modal view only when it is this one, so a modal view put up by some other view
        // stays up.
        if (frame->getModalView() == this) frame->setModalView(nullptr);
        frame->setDirty();
    }
}
