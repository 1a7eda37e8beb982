/*
 * Implements a control that shows its value as text. getDisplayText formats the value, through the
 * conversion function or as "%2.2f", into a 256-byte buffer. drawText paints the background, the
 * frame or 3D edges, and the text, and subclasses such as COptionMenu call it with their own
 * string.
 */
#include "kit/cparamdisplay.h"

#include <cstdio>

#include "kit/cbitmap.h"
#include "kit/cdrawcontext.h"

CParamDisplay::CParamDisplay(const CRect& rect, CBitmap* background, int32_t s)
    : CControl(rect, nullptr, 0, background), style(s) {}

CParamDisplay::~CParamDisplay() = default;

void CParamDisplay::getDisplayText(char* text) const {
    text[0] = 0;
    // The conversion function gets the caller's buffer with no size, so it must stay within the
    // 256 bytes that draw supplies.
    if (stringConvert)
        stringConvert(getValue(), text);
    else
        std::snprintf(text, 256, "%2.2f", getValue());
}

void CParamDisplay::draw(CDrawContext* context) {
    char text[256];
    getDisplayText(text);
    drawText(context, text);
}

void CParamDisplay::drawText(CDrawContext* context, const char* string) {
    if (style & kNoDrawStyle) return;
    if (pBackground) {
        if (transparent)
            pBackground->drawTransparent(context, size);
        else
            pBackground->draw(context, size);
    } else if (!transparent) {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
    // A plain frame is drawn only when none of k3DIn, k3DOut or kNoFrame is set; kNoFrame alone
    // draws no edge at all.
    if (!(style & (k3DIn | k3DOut | kNoFrame))) {
        context->setFrameColor(frameColor);
        context->frameRect(size);
    } else if (style & (k3DIn | k3DOut)) {
        // Raised or sunken: light and dark edges.
        const CColor light = kWhiteCColor, dark = kGreyCColor;
        // The top and left edges are dark for a sunken look (k3DIn) and light for a raised one;
        // the bottom and right edges get the opposite colour. The edges stop at right - 1 and
        // bottom - 1 so they stay inside size.
        context->setFrameColor((style & k3DIn) ? dark : light);
        context->moveTo(CPoint(size.left, size.bottom - 1));
        context->lineTo(CPoint(size.left, size.top));
        context->lineTo(CPoint(size.right - 1, size.top));
        context->setFrameColor((style & k3DIn) ? light : dark);
        context->lineTo(CPoint(size.right - 1, size.bottom - 1));
        context->lineTo(CPoint(size.left, size.bottom - 1));
    }
    // An empty string skips the font setup entirely, so the background and frame are drawn alone.
    if (!(style & kNoTextStyle) && string && *string) {
        context->setFont(fontID);
        if (style & kShadowText) {
            context->setFontColor(kBlackCColor);
            CRect shadow = size;
            // The shadow is the same text in black, one pixel down and right, drawn first so the
            // coloured text lies over it.
            shadow.offset(1, 1);
            context->drawString(string, shadow, false, horiAlign);
        }
        context->setFontColor(fontColor);
        context->drawString(string, size, false, horiAlign);
    }
}
