/*
 * Draws a level meter from two bitmaps. Each redraw bounds the control's value to 0..1 and lets
 * the shown level fall by at most the decrease step. It then splits the control's rectangle
 * between the unlit and the lit bitmap. The control holds a reference to both bitmaps for as long
 * as it lives.
 */
#include "kit/cvumeter.h"

#include <algorithm>
#include <cmath>

#include "kit/cbitmap.h"
#include "kit/cdrawcontext.h"

CVuMeter::CVuMeter(const CRect& rect, CBitmap* on, CBitmap* off, int32_t leds, int32_t s)
    : CControl(rect), onBitmap(on), offBitmap(off), nbLed(leds), meterStyle(s) {
    if (onBitmap) onBitmap->remember();
    if (offBitmap) offBitmap->remember();
}

CVuMeter::~CVuMeter() {
    if (onBitmap) onBitmap->forget();
    if (offBitmap) offBitmap->forget();
}

void CVuMeter::draw(CDrawContext* context) {
    float v = getValue();
    if (!(v >= 0.0f)) v = 0.0f; // NaN too
    if (v > 1.0f) v = 1.0f;
    // A rising value shows at once, while a falling one drops one step per redraw: with oldValue
    // 0.8, step 0.1 and value 0.2, the meter shows 0.7.
    const float displayed = std::max(v, oldValue - decreaseValue);
    oldValue = displayed;

    const bool vertical = !(meterStyle & kHorizontal);
    const CCoord extent = vertical ? size.height() : size.width();
    // The unlit extent is rounded: a displayed 0.7 over 100 pixels gives int(30.5) = 30.
    int32_t n = static_cast<int32_t>((1.0f - displayed) * static_cast<float>(extent) + 0.5f);
    n = std::clamp<int32_t>(n, 0, extent);
    unlitRows = n;

    CRect unlit = size, lit = size;
    CPoint litOffset;
    if (vertical) {
        // The unlit part on top, the lit part below.
        unlit.bottom = size.top + n;
        lit.top = size.top + n;
        litOffset = CPoint(0, n);
    } else {
        // Lit from the left, unlit on the right.
        lit.right = size.right - n;
        unlit.left = size.right - n;
        litOffset = CPoint(0, 0);
    }
    // When horizontal, the unlit part is read from the off bitmap at its own x, so both bitmaps
    // stay aligned with the control.
    const CPoint unlitOffset = vertical ? CPoint(0, 0) : CPoint(size.width() - n, 0);
    if (offBitmap && !unlit.isEmpty()) offBitmap->draw(context, unlit, unlitOffset);
    if (onBitmap && !lit.isEmpty()) onBitmap->draw(context, lit, litOffset);
}
