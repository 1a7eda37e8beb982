/*
 * Draws one frame of a vertical bitmap strip. The value is a pixel offset, clamped to vmin..vmax
 * and added to offset.v to form the source point. Drawing happens only while windowOpened is set.
 * A left click toggles that flag, resets the value to 0 when opening, and reports through
 * valueChanged.
 */
#include "kit/cautoanimation.h"

#include "kit/cbitmap.h"
#include "kit/cdrawcontext.h"

CAutoAnimation::CAutoAnimation(const CRect& rect, CControlListener* l, int32_t t, int32_t frames,
                               CCoord frameHeight, CBitmap* background, const CPoint& off)
    : CControl(rect, l, t, background), offset(off), subPixmaps(frames),
      heightOfOneImage(frameHeight) {
    vmin = 0.0f;
    // The top of the last frame, e.g. 10 frames of 20 pixels give vmax 180.
    vmax = static_cast<float>((subPixmaps - 1) * heightOfOneImage);
}

CAutoAnimation::~CAutoAnimation() = default;

void CAutoAnimation::draw(CDrawContext* context) {
    if (!isWindowOpened() || !pBackground) return;
    float v = getValue();
    // Written as a negated test so that NaN is also clamped to vmin.
    if (!(v >= vmin)) v = vmin;
    if (v > vmax) v = vmax;
    const CPoint where(offset.h, offset.v + static_cast<CCoord>(v));
    if (transparent)
        pBackground->drawTransparent(context, size, where);
    else
        pBackground->draw(context, size, where);
}

CMouseEventResult CAutoAnimation::onMouseDown(CPoint&, const int32_t& buttons) {
    if (!getMouseEnabled() || !(buttons & kLButton)) return kMouseEventNotHandled;
    if (isWindowOpened()) {
        closeWindow();
    } else {
        setValue(0.0f);
        openWindow();
    }
    valueChanged();
    return kMouseEventHandled;
}

void CAutoAnimation::openWindow() {
    windowOpened.store(true, std::memory_order_relaxed);
    setDirty();
}

void CAutoAnimation::closeWindow() {
    windowOpened.store(false, std::memory_order_relaxed);
    setDirty();
}

void CAutoAnimation::nextPixmap() {
    float v = getValue() + static_cast<float>(heightOfOneImage);
    // Wraps past the last frame: from 180 with frames of 20 pixels, 200 exceeds 180 and the value
    // becomes 0.
    if (v > vmax) v = vmin;
    setValue(v);
}

void CAutoAnimation::previousPixmap() {
    float v = getValue() - static_cast<float>(heightOfOneImage);
    if (v < vmin) v = vmax;
    setValue(v);
}
