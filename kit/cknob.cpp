/*
 * Implements a rotary knob. draw places a handle bitmap, or a plain line, at the angle of the
 * value. Mouse drags turn pointer motion into values in one of three ways: linear, absolute angle,
 * or relative angle. Wheel notches step the value, and a burst of them is grouped into one
 * beginEdit/endEdit gesture. onIdle closes the gesture after a quiet period, and onMouseDown or
 * onRemoved close it early. onMouseDown records the drag state (start point, entry value, speed,
 * mode) that onMouseMoved reads until onMouseUp clears it.
 */
#include "kit/cknob.h"

#include <cmath>
#include <numbers>

#include "kit/cbitmap.h"
#include "kit/cdrawcontext.h"
#include "kit/cframe.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
// Travel is measured as pointer pixels up plus pixels right, so a diagonal drag moves the knob
// twice as fast as a straight one.
constexpr float kLinearRange = 200.0f; // pixels of travel for the full range
constexpr int32_t kLinearMode = 2;
constexpr int32_t kRelativeCircularMode = 1;
} // namespace

CKnob::CKnob(const CRect& rect, CControlListener* l, int32_t t, CBitmap* background,
             CBitmap* handle, const CPoint& off)
    : CControl(rect, l, t, background), offset(off), startAngle(5.0f * kPi / 4.0f),
      rangeAngle(-3.0f * kPi / 2.0f) {
    setHandleBitmap(handle);
}

CKnob::~CKnob() {
    if (pHandle) pHandle->forget();
}

void CKnob::setHandleBitmap(CBitmap* bitmap) {
    // Assigning the same bitmap again is skipped, so its reference count is not bumped and dropped
    // for nothing.
    if (bitmap == pHandle) return;
    // The new bitmap is retained before the old one is released, and the destructor releases
    // whichever handle is held at the end.
    if (bitmap) bitmap->remember();
    if (pHandle) pHandle->forget();
    pHandle = bitmap;
    setDirty();
}

CPoint CKnob::handlePoint(float v) const {
    // The angles are floats, so at 0.5 cos(a) comes out a hair off 0; on an
    // odd-sized knob a hair below 0 would move the handle a pixel left of the
    // top. Such rounding residue is snapped to 0.
    const double a = static_cast<double>(startAngle) + static_cast<double>(v) * rangeAngle;
    const auto snap = [](double x) { return std::fabs(x) < 1e-6 ? 0.0 : x; };
    // The radius comes from the width alone, so the circle assumes a square knob. For example,
    // width 41 gives r = 20.5 and, with inset 3, a reach of 17.5. Value 0.5 gives angle π/2, so
    // the point is (21, 3).
    const double r = size.width() / 2.0;
    const double reach = r - inset;
    return CPoint(static_cast<CCoord>(r + snap(std::cos(a)) * reach + 0.5),
                  static_cast<CCoord>(r - snap(std::sin(a)) * reach + 0.5));
}

void CKnob::draw(CDrawContext* context) {
    if (pBackground) {
        if (transparent)
            pBackground->drawTransparent(context, size, offset);
        else
            pBackground->draw(context, size, offset);
    }
    float v = getValue();
    // The value is bounded to vmin..vmax before normalising, so an out-of-range value draws at an
    // end stop.
    if (!(v >= vmin)) v = vmin; // NaN too
    if (v > vmax) v = vmax;
    // An empty or inverted range draws the handle at value 0 instead of dividing by zero or a
    // negative span.
    const float normalized = vmax > vmin ? (v - vmin) / (vmax - vmin) : 0.0f;
    const CPoint p = handlePoint(normalized);
    if (pHandle && pHandle->isLoaded()) {
        const CCoord w = pHandle->getWidth(), h = pHandle->getHeight();
        // The handle bitmap is centred on the computed point, which is relative to the knob's
        // top-left corner.
        const CRect dest(size.left + p.h - w / 2, size.top + p.v - h / 2,
                         size.left + p.h - w / 2 + w, size.top + p.v - h / 2 + h);
        pHandle->drawTransparent(context, dest);
    } else {
        context->setFrameColor(kBlackCColor);
        context->moveTo(CPoint(size.left + size.width() / 2, size.top + size.height() / 2));
        context->lineTo(CPoint(size.left + p.h, size.top + p.v));
    }
}

float CKnob::angleOf(const CPoint& where) const {
    const float cx = size.left + size.width() / 2.0f;
    const float cy = size.top + size.height() / 2.0f;
    // The y difference is flipped because screen y grows downward, so the angle is
    // counterclockwise from the positive x axis as in handlePoint.
    return std::atan2(cy - static_cast<float>(where.v), static_cast<float>(where.h) - cx);
}

float CKnob::valueFromPoint(const CPoint& where) const {
    // Angles run from startAngle (value 0) by rangeAngle (value 1); the gap
    // between the two ends snaps to the nearer one.
    const float a = angleOf(where);
    const float span = std::fabs(rangeAngle);
    // The distance from the start is measured in the direction the range runs, so a negative
    // (clockwise) rangeAngle still yields positive distances.
    float fromStart = rangeAngle < 0 ? startAngle - a : a - startAngle;
    fromStart = std::fmod(fromStart, 2.0f * kPi);
    if (fromStart < 0) fromStart += 2.0f * kPi;
    float t;
    // With the defaults the span is 3π/2. A point straight up has angle π/2 and distance 3π/4 from
    // the start, giving t = 0.5. A point straight down lies in the gap and is π/4 from each end;
    // the tie goes to 0.
    if (fromStart <= span)
        t = fromStart / span;
    else
        t = (fromStart - span) < (2.0f * kPi - fromStart) ? 1.0f : 0.0f;
    return vmin + t * (vmax - vmin);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!getMouseEnabled() || !(buttons & kLButton)) return kMouseEventNotHandled;
    // An open wheel gesture is closed before beginEdit, so the two edits never overlap.
    endWheelGesture(); // a drag is a gesture of its own
    beginEdit();
    // When the default value is taken, the edit is opened and closed at once and no drag state is
    // kept, so later moves are ignored.
    if (checkDefaultValue(buttons)) {
        endEdit();
        dragging = false;
        return kMouseEventHandled;
    }
    dragging = true;
    dragButtons = buttons;
    firstPoint = where;
    entryValue = getValue();
    lastDiff = 0.0f;
    const int32_t mode = frame ? frame->getKnobMode() : 0;
    // The mode is read once here, so linear or not is fixed for the whole drag.
    linear = mode == kLinearMode || (buttons & kAlt);
    float range = kLinearRange;
    if (buttons & kShift) range *= zoomFactor;
    // coef is value per pixel: with range 0..1, it is 1/200 normally and 1/300 with Shift and the
    // default zoom factor of 1.5.
    coef = (vmax - vmin) / range;
    lastAngle = angleOf(where);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (!dragging) return kMouseEventNotHandled;
    if (!(buttons & kLButton)) return kMouseEventHandled;
    float v;
    if (linear) {
        // diff is measured from the press point, not the last move, so the value is recomputed
        // from entryValue each time and does not accumulate rounding.
        const float diff = static_cast<float>((firstPoint.v - where.v) + (where.h - firstPoint.h));
        if ((buttons & kShift) != (dragButtons & kShift)) {
            // Shift pressed or released mid-drag: the travel up to the last
            // position keeps its speed, the travel from there takes the new one.
            float range = kLinearRange;
            if (buttons & kShift) range *= zoomFactor;
            const float newCoef = (vmax - vmin) / range;
            // entryValue is rebased so that the value at the last position is the same at either
            // speed. With coef 1/200 and lastDiff 100, switching to 1/300 adds 100 x (1/200 -
            // 1/300) ≈ 0.167, and 0.167 + 100/300 equals the 0.5 it had before.
            entryValue += lastDiff * (coef - newCoef);
            coef = newCoef;
            dragButtons = buttons;
        }
        lastDiff = diff;
        v = entryValue + diff * coef;
    } else if ((frame ? frame->getKnobMode() : 0) == kRelativeCircularMode) {
        const float a = angleOf(where);
        // The delta is wrapped into -π..π so that crossing the ±π seam of atan2 counts as a small
        // turn, not a full one.
        float delta = a - lastAngle;
        if (delta > kPi) delta -= 2.0f * kPi;
        if (delta < -kPi) delta += 2.0f * kPi;
        lastAngle = a;
        // Dividing by the signed rangeAngle means that, with the default negative range, clockwise
        // motion raises the value.
        v = getValue() + delta / rangeAngle * (vmax - vmin);
    } else {
        v = valueFromPoint(where);
    }
    // The bounds are applied after each mode's arithmetic, so linear and relative drags stop at
    // the ends rather than overshooting.
    if (v > vmax) v = vmax;
    if (v < vmin) v = vmin;
    if (v != getValue()) {
        setValue(v);
        valueChanged();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, const int32_t&) {
    if (dragging) {
        dragging = false;
        endEdit();
    }
    return kMouseEventHandled;
}

bool CKnob::onWheel(const CPoint&, const float& distance, const int32_t& buttons) {
    if (!getMouseEnabled()) return false;
    const float notch = (buttons & kShift) ? kFineWheelNotch : kWheelNotch;
    // With wheelInc 1 and range 0..1, one notch moves the value by 0.02, or by 0.002 with Shift.
    float v = getValue() + distance * wheelInc * notch * (vmax - vmin);
    if (v > vmax) v = vmax;
    if (v < vmin) v = vmin;
    if (v != getValue()) {
        // beginEdit is sent only by the first notch that changes the value, so notches at an end
        // stop never open a gesture.
        if (!wheelGesture) {
            beginEdit();
            wheelGesture = true;
        }
        setValue(v);
        valueChanged();
    }
    // A notch against the end of the range still belongs to the burst.
    lastNotchTick = kitTicks();
    return true;
}

void CKnob::onIdle() {
    // The tick difference is taken in int32_t, so the test compares elapsed time rather than
    // absolute tick values.
    if (wheelGesture && kitTicks() - lastNotchTick >= kWheelQuietTicks) endWheelGesture();
}

void CKnob::onRemoved() {
    endWheelGesture();
}

void CKnob::endWheelGesture() {
    if (!wheelGesture) return;
    wheelGesture = false;
    endEdit();
}
