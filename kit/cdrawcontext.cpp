#include "kit/cdrawcontext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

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

CDrawContext::CDrawContext(cairo_surface_t* s, double drawScale)
    : surface(cairo_surface_reference(s)), scale(drawScale > 0 ? drawScale : 1.0) {
    cr = cairo_create(surface);
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
        const int w = cairo_image_surface_get_width(surface);
        const int h = cairo_image_surface_get_height(surface);
        imageRect = CRect(0, 0, w, h);
        deviceClip = imageRect;
        surfaceRect = CRect(0, 0, static_cast<CCoord>(std::ceil(w / scale)),
                            static_cast<CCoord>(std::ceil(h / scale)));
    }
    cairo_scale(cr, scale, scale);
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

double CDrawContext::snap(double logical) const {
    return std::round(logical * scale) / scale;
}

CRect CDrawContext::toDevice(const CRect& r) const {
    auto edge = [this](CCoord v) { return static_cast<CCoord>(std::lround(v * scale)); };
    return CRect(edge(r.left), edge(r.top), edge(r.right), edge(r.bottom));
}

void CDrawContext::setClipRect(const CRect& clip) {
    clipRect = clip;
    clipRect.bound(surfaceRect);
    deviceClip = toDevice(clipRect);
    deviceClip.bound(imageRect); // a logical edge may round past the image's last pixel
    cairo_reset_clip(cr);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, deviceClip.left, deviceClip.top, deviceClip.width(), deviceClip.height());
    cairo_restore(cr);
    cairo_clip(cr);
}

void CDrawContext::resetClipRect() {
    clipRect = surfaceRect;
    deviceClip = imageRect;
    cairo_reset_clip(cr);
}

void CDrawContext::applyColour(const CColor& c) {
    cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

void CDrawContext::fillDevice(const CRect& d) {
    if (d.isEmpty()) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, d.left, d.top, d.width(), d.height());
    cairo_restore(cr);
    cairo_fill(cr);
}

void CDrawContext::fillRect(const CRect& r) {
    if (r.isEmpty()) return;
    applyColour(fillColor);
    fillDevice(toDevice(r));
}

void CDrawContext::orRect(const CRect& device, const CColor& c) {
    CRect area = device;
    area.bound(deviceClip);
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

void CDrawContext::paintRect(const CRect& device, const CColor& c) {
    if (device.isEmpty()) return;
    if (drawMode == kOrMode) {
        orRect(device, c);
    } else {
        applyColour(c);
        fillDevice(device);
    }
}

void CDrawContext::frameRect(const CRect& r) {
    if (r.isEmpty()) return;
    // The ring is as thick as the line in screen pixels, at least one, inside
    // the rectangle's snapped edges.
    const CRect d = toDevice(r);
    const CCoord thickness =
        std::max<CCoord>(1, static_cast<CCoord>(std::lround(lineWidth * scale)));
    const CCoord w = std::min({thickness, d.width(), d.height()});
    const CRect edges[4] = {
        {d.left, d.top, d.right, d.top + w},
        {d.left, d.bottom - w, d.right, d.bottom},
        {d.left, d.top + w, d.left + w, d.bottom - w},
        {d.right - w, d.top + w, d.right, d.bottom - w},
    };
    for (const CRect& e : edges)
        paintRect(e, frameColor);
}

void CDrawContext::lineTo(const CPoint& p) {
    const CPoint from = penPosition;
    penPosition = p;
    if (from.h == p.h || from.v == p.v) {
        // Axis-aligned: exactly the pixels between the two ends, both included;
        // across, the line is as thick as its width in screen pixels.
        const CCoord thickness =
            std::max<CCoord>(1, static_cast<CCoord>(std::lround(lineWidth * scale)));
        const CRect r(std::min(from.h, p.h), std::min(from.v, p.v), std::max(from.h, p.h) + 1,
                      std::max(from.v, p.v) + 1);
        CRect d = toDevice(r);
        if (from.h == p.h) d.right = d.left + thickness;
        if (from.v == p.v) d.bottom = d.top + thickness;
        paintRect(d, frameColor);
        return;
    }
    cairo_save(cr);
    // OR has no cairo operator; LIGHTEN matches it for black (no change) and
    // for lines over dark pixels.
    cairo_set_operator(cr, drawMode == kOrMode ? CAIRO_OPERATOR_LIGHTEN : CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, scale == 1.0 ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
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
    const CRect d = toDevice(r);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, d.left, d.top, d.width(), d.height());
    cairo_restore(cr);
    cairo_clip(cr);
    applyColour(fontColor);
    // Pen and baseline on whole screen pixels, as at scale 1.
    cairo_move_to(cr, snap(x), snap(static_cast<CCoord>(y + 0.5)));
    cairo_show_text(cr, text);
    cairo_restore(cr);
}

void CDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset,
                              bool transparent) {
    if (!bitmap || !bitmap->isLoaded() || dest.isEmpty()) return;
    // Above scale 1 the double-size picture, when the bitmap has one.
    cairo_surface_t* source = nullptr;
    double pictureScale = 1.0;
    if (scale > 1.0 && bitmap->hasDoubleSize()) {
        source = transparent ? bitmap->getTransparentSurface2x() : bitmap->getSurface2x();
        if (source) pictureScale = 2.0;
    }
    if (!source) source = transparent ? bitmap->getTransparentSurface() : bitmap->getSurface();
    const double ratio = scale / pictureScale; // screen pixels per picture pixel
    const CRect d = toDevice(dest);
    if (d.isEmpty()) return;
    // The bitmap's point `offset` lands on the destination's snapped corner.
    const double originX = d.left - offset.h * scale;
    const double originY = d.top - offset.v * scale;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, originX, originY);
    cairo_scale(cr, ratio, ratio);
    cairo_set_source_surface(cr, source, 0, 0);
    // Pixel for pixel (or whole multiples) stays exact; other ratios filter,
    // with the picture's edge pixels repeated outward so its border does not
    // fade into the transparent black around it.
    const bool whole = ratio == std::floor(ratio);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_filter(pattern, whole ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    if (!whole) cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, d.left, d.top, d.width(), d.height());
    cairo_fill(cr);
    cairo_restore(cr);
}
