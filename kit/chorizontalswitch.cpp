/*
 * Implements a multi-position switch whose look is one frame picked from a vertical strip of
 * sub-images. draw maps the current value to a frame index, and valueAt maps a pointer x to a
 * value. The mouse handlers tie the two together: a left press sets tracking and a value, moves
 * update it while tracking is on, and the release clears tracking. The value is the only state the
 * drawing and mouse sides share.
 */
#include "kit/chorizontalswitch.h"

#include <algorithm>

#include "kit/cbitmap.h"
#include "kit/cdrawcontext.h"

CHorizontalSwitch::CHorizontalSwitch(const CRect& rect, CControlListener* l, int32_t t,
                                     int32_t frames, CCoord frameHeight, int32_t positions,
                                     CBitmap* background, const CPoint& off)
    : CControl(rect, l, t, background), offset(off), subPixmaps(frames),
      heightOfOneImage(frameHeight), iMaxPositions(positions) {}

CHorizontalSwitch::~CHorizontalSwitch() = default;

void CHorizontalSwitch::draw(CDrawContext* context) {
    // With no strip bitmap there is nothing to draw, not even a placeholder.
    if (!pBackground) return;
    float v = getValue();
    // The negated comparison also catches NaN, which would otherwise turn into an undefined
    // integer frame index.
    if (!(v >= 0.0f)) v = 0.0f;
    if (v > 1.0f) v = 1.0f;
    // Rounds to the nearest frame: with 5 sub-images and value 0.6, 0.6 x 4 + 0.5 = 2.9 truncates
    // to frame 2.
    int32_t frameIndex = static_cast<int32_t>(v * static_cast<float>(subPixmaps - 1) + 0.5f);
    // The upper bound is kept at 0 or more so that a strip of 0 or 1 frames still gives a valid
    // range for std::clamp.
    frameIndex = std::clamp<int32_t>(frameIndex, 0, std::max<int32_t>(subPixmaps - 1, 0));
    // Frames are stacked vertically, so frame 2 starts 2 x heightOfOneImage rows below the offset.
    const CPoint where(offset.h, offset.v + frameIndex * heightOfOneImage);
    if (transparent)
        pBackground->drawTransparent(context, size, where);
    else
        pBackground->draw(context, size, where);
}

float CHorizontalSwitch::valueAt(CCoord x) const {
    // With fewer than two positions, k / (positions - 1) would divide by zero or give a
    // meaningless ratio, so the value stays 0.
    if (iMaxPositions < 2) return 0.0f;
    // Cells are sized from the bitmap's width, not the control's, so a strip wider or narrower
    // than the control shifts where each cell begins.
    const CCoord stripWidth = pBackground ? pBackground->getWidth() : size.width();
    const double cellWidth = static_cast<double>(stripWidth) / iMaxPositions;
    if (cellWidth <= 0) return 0.0f;
    // Truncation toward zero, as the cell arithmetic of the strip expects.
    const auto k = static_cast<int32_t>((x - size.left) / cellWidth);
    // With a width of 120 and 4 positions each cell is 30 wide: x - left = 70 gives k = 2 and
    // value 2/3, and x - left = 130 gives k = 4, which clamps to 1.
    float v = static_cast<float>(k) / static_cast<float>(iMaxPositions - 1);
    return std::clamp(v, 0.0f, 1.0f);
}

CMouseEventResult CHorizontalSwitch::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!getMouseEnabled() || !(buttons & kLButton)) return kMouseEventNotHandled;
    tracking = true;
    // A press always reports, even if the value did not change, while a move reports only on
    // change.
    setValue(valueAt(where.h));
    valueChanged();
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSwitch::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!tracking) return kMouseEventNotHandled;
    // A move without the left button held is still claimed while tracking, but leaves the value
    // alone.
    if (!(buttons & kLButton)) return kMouseEventHandled;
    const float v = valueAt(where.h);
    if (v != getValue()) {
        setValue(v);
        valueChanged();
    }
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSwitch::onMouseUp(CPoint&, const int32_t&) {
    tracking = false;
    return kMouseEventHandled;
}
