/*
 * Gives the base views their default behaviour. CView handles drawing, unused events, redraw
 * marking, resizing and a reference-counted background. CControl handles value storage, reporting
 * to its listener, bounding the value, default-value clicks and edit framing through the frame's
 * owner.
 */
#include "kit/cview.h"

#include <cmath>

#include "kit/cbitmap.h"
#include "kit/cframe.h"

namespace k27::kit {
// True while `frame` runs a redraw pass on this thread over an area holding r.
bool drawPassCovers(const CView* view);
void invalidateArea(CFrame* frame, const CRect& r);
} // namespace k27::kit

CView::CView(const CRect& rect) : size(rect) {}

CView::~CView() {
    // Drops the reference taken in setBackground().
    if (pBackground) pBackground->forget();
}

void CView::draw(CDrawContext* context) {
    if (pBackground) {
        if (transparent)
            pBackground->drawTransparent(context, size);
        else
            pBackground->draw(context, size);
    }
}

CMouseEventResult CView::onMouseDown(CPoint&, const int32_t&) {
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseMoved(CPoint&, const int32_t&) {
    return kMouseEventNotImplemented;
}
CMouseEventResult CView::onMouseUp(CPoint&, const int32_t&) {
    return kMouseEventNotImplemented;
}
bool CView::onWheel(const CPoint&, const float&, const int32_t&) {
    return false;
}
int32_t CView::onKeyDown(const CKeyCode&) {
    return -1;
}

void CView::setDirty(bool d) {
    // A view inside the area that the current redraw pass is drawing (asked
    // from within another view's draw) is drawn by that pass anyway.
    if (d && k27::kit::drawPassCovers(this)) return;
    dirty.store(d, std::memory_order_relaxed);
}

void CView::setVisible(bool on) {
    // Marks the view dirty only when visibility actually changes.
    if (visible.exchange(on, std::memory_order_relaxed) != on) dirty.store(true);
}

void CView::setViewSize(const CRect& rect) {
    if (rect == size) return;
    // The old area is invalidated before the size changes, so the pixels it uncovers are redrawn.
    // The new area is marked by setDirty().
    if (frame) k27::kit::invalidateArea(frame, size);
    size = rect;
    setDirty(true);
}

void CView::setBackground(CBitmap* bitmap) {
    if (bitmap == pBackground) return;
    // The background holds a reference for as long as it is set, and the previous one gives up its
    // own.
    if (bitmap) bitmap->remember();
    if (pBackground) pBackground->forget();
    pBackground = bitmap;
    setDirty(true);
}

// ---- CControl ----

CControl::CControl(const CRect& rect, CControlListener* l, int32_t t, CBitmap* background)
    : CView(rect), tag(t), listener(l) {
    setBackground(background);
}

CControl::~CControl() = default;

void CControl::setValue(float v) {
    // Setting an equal value causes no redraw.
    if (value.exchange(v, std::memory_order_relaxed) != v) setDirty(true);
}

void CControl::valueChanged() {
    setDirty(true);
    // Passes the frame's drawing context, or null when the control has no frame.
    if (listener) listener->valueChanged(frame ? frame->getDrawContext() : nullptr, this);
}

void CControl::bounceValue() {
    float v = getValue();
    // Example: with min 0 and max 1, NaN becomes 0, 1.3 becomes 1 and -0.2 becomes 0.
    if (std::isnan(v)) v = vmin;
    if (v > vmax)
        v = vmax;
    else if (v < vmin)
        v = vmin;
    setValue(v);
}

void CControl::beginEdit() {
    if (frame && frame->getOwner()) frame->getOwner()->beginEdit(tag);
}

void CControl::endEdit() {
    if (frame && frame->getOwner()) frame->getOwner()->endEdit(tag);
}

bool CControl::checkDefaultValue(const int32_t& buttons) {
    // Needs both the left button and the Control bit in the same set; anything else leaves the
    // value unchanged.
    if (!(buttons & kLButton) || !(buttons & kControl)) return false;
    setValue(defaultValue);
    valueChanged();
    return true;
}
