#include "kit/cdrawcontext.h"

#include <cairo.h>

#include <algorithm>

#include "kit/cbitmap.h"

namespace {

// Fixed font options: the same glyph pixels on every surface and machine
// setting, so an X11 window shows exactly the offscreen picture.
void applyFontOptions(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

} // namespace

CDrawContext::CDrawContext(cairo_surface_t* s) : surface(cairo_surface_reference(s)) {
    cr = cairo_create(surface);
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE)
        surfaceRect = CRect(0, 0, cairo_image_surface_get_width(surface),
                            cairo_image_surface_get_height(surface));
    clipRect = surfaceRect;
    applyFontOptions(cr);
    setFont(kSystemFont);
}

CDrawContext::~CDrawContext() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void CDrawContext::setFont(int32_t id, int32_t size) {
    fontId = id;
    fontSize = size > 0 ? size : fontSizeOf(id);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize);
}

void CDrawContext::setClipRect(const CRect& clip) {
    clipRect = clip;
    clipRect.bound(surfaceRect);
    cairo_reset_clip(cr);
    cairo_rectangle(cr, clipRect.left, clipRect.top, clipRect.width(), clipRect.height());
    cairo_clip(cr);
}

void CDrawContext::resetClipRect() {
    clipRect = surfaceRect;
    cairo_reset_clip(cr);
}

void CDrawContext::applyColour(const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void CDrawContext::fillRect(const CRect& r) {
    if (r.isEmpty()) return;
    applyColour(fillColor);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
}

void CDrawContext::orRect(const CRect& r, const CColor& c) {
    CRect area = r;
    area.bound(clipRect);
    if (area.isEmpty() || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint32_t bits = (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
    for (CCoord y = area.top; y < area.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (CCoord x = area.left; x < area.right; ++x)
            row[x] |= bits;
    }
    cairo_surface_mark_dirty_rectangle(surface, area.left, area.top, area.width(), area.height());
}

void CDrawContext::frameRect(const CRect& r) {
    if (r.isEmpty()) return;
    const CCoord w = std::min({lineWidth, r.width(), r.height()});
    const CRect edges[4] = {
        {r.left, r.top, r.right, r.top + w},
        {r.left, r.bottom - w, r.right, r.bottom},
        {r.left, r.top + w, r.left + w, r.bottom - w},
        {r.right - w, r.top + w, r.right, r.bottom - w},
    };
    for (const CRect& e : edges) {
        if (e.isEmpty()) continue;
        if (drawMode == kOrMode) {
            orRect(e, frameColor);
        } else {
            applyColour(frameColor);
            cairo_rectangle(cr, e.left, e.top, e.width(), e.height());
            cairo_fill(cr);
        }
    }
}

void CDrawContext::lineTo(const CPoint& p) {
    const CPoint from = penPosition;
    penPosition = p;
    if (from.h == p.h || from.v == p.v) {
        // Axis-aligned: exactly the pixels between the two ends, both included.
        const CRect r(std::min(from.h, p.h), std::min(from.v, p.v),
                      std::max(from.h, p.h) + (from.h == p.h ? lineWidth : 1),
                      std::max(from.v, p.v) + (from.v == p.v ? lineWidth : 1));
        if (drawMode == kOrMode) {
            orRect(r, frameColor);
        } else {
            applyColour(frameColor);
            cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
            cairo_fill(cr);
        }
        return;
    }
    cairo_save(cr);
    // OR has no cairo operator; LIGHTEN matches it for black (no change) and
    // for lines over dark pixels.
    cairo_set_operator(cr, drawMode == kOrMode ? CAIRO_OPERATOR_LIGHTEN : CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    applyColour(frameColor);
    cairo_move_to(cr, from.h + 0.5, from.v + 0.5);
    cairo_line_to(cr, p.h + 0.5, p.v + 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}

CCoord CDrawContext::getStringWidth(const char* text) {
    if (!text || !*text) return 0;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    return static_cast<CCoord>(extents.x_advance + 0.5);
}

void CDrawContext::drawString(const char* text, const CRect& r, bool opaque, CHoriTxtAlign align) {
    if (opaque) fillRect(r);
    if (!text || !*text || r.isEmpty()) return;
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const CCoord width = getStringWidth(text);
    CCoord x = r.left;
    if (align == kCenterText)
        x = r.left + (r.width() - width) / 2;
    else if (align == kRightText)
        x = r.right - width;
    // Baseline so that ascent + descent sit centred in the rectangle.
    const double y = r.top + (r.height() - (font.ascent + font.descent)) / 2.0 + font.ascent;
    cairo_save(cr);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_clip(cr);
    applyColour(fontColor);
    cairo_move_to(cr, x, static_cast<CCoord>(y + 0.5));
    cairo_show_text(cr, text);
    cairo_restore(cr);
}

void CDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset,
                              bool transparent) {
    if (!bitmap || !bitmap->isLoaded() || dest.isEmpty()) return;
    cairo_surface_t* source = transparent ? bitmap->getTransparentSurface() : bitmap->getSurface();
    cairo_save(cr);
    cairo_set_source_surface(cr, source, dest.left - offset.h, dest.top - offset.v);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, dest.left, dest.top, dest.width(), dest.height());
    cairo_fill(cr);
    cairo_restore(cr);
}
