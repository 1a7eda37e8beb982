/*
 * Provides the colour arithmetic, fixed font settings and text placement used by the painters,
 * plus an RGB24 `Image` with direct pixel access and `paintOverlay`, which turns a shape into one
 * frame of a transparency bitmap. `textCentre` and `textRight` both shift the start and then call
 * `textLeft`. `textWidth` measures the same way `textLeft` draws, whole-string when untracked and
 * per character when tracked, so the shifted text lands where expected. `pixel` and `setPixel`
 * flush before and mark dirty after touching surface memory, so cairo drawing and direct pixel
 * writes can be mixed on one image. `paintOverlay` draws into a temporary ARGB32 surface, then
 * composites each pixel into `out` by hand.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace k27::art {

// Plain per-channel interpolation with no clamp, so t outside 0..1 extrapolates; mix({0,0,0},
// {200,100,50}, 0.5) gives {100,50,25}.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb shade(Rgb c, double factor) {
    // Each channel is scaled, then clamped to 0..255: {200,100,50} by 1.25 gives {250,125,62.5},
    // and by 1.5 the red channel stops at 255.
    auto f = [factor](double v) { return std::clamp(v * factor, 0.0, 255.0); };
    return {f(c.r), f(c.g), f(c.b)};
}

void setColour(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

void useFont(cairo_t* cr, double pixels, Weight weight) {
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           weight == Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD
                                                  : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, pixels);
    // These options replace the context's font options on every call.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

namespace {

// Splits UTF-8 text into its characters (a lead byte and its continuation bytes).
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        size_t n = 1;
        // A continuation byte has the bit pattern 10xxxxxx (mask 0xc0 equals 0x80); such bytes are
        // joined onto the piece that started before them.
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xc0) == 0x80)
            ++n;
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

double advance(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    // The advance, not the ink width, so side bearings and spaces count toward layout.
    return e.x_advance;
}

} // namespace

double textWidth(cairo_t* cr, const std::string& text, double tracking) {
    if (tracking == 0.0) return advance(cr, text);
    // Tracked text is set one character at a time, so it is measured that way too.
    double width = 0;
    for (const std::string& ch : characters(text))
        width += advance(cr, ch) + tracking;
    // Tracking is added after every character, so the one after the last is taken off: with
    // advances 6 and 7 and tracking 1.6, (6+1.6)+(7+1.6)-1.6 = 14.6. Empty text gives 0 rather
    // than -tracking.
    return text.empty() ? 0.0 : width - tracking;
}

void textLeft(cairo_t* cr, double x, double y, const std::string& text, double tracking) {
    if (tracking == 0.0) {
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, text.c_str());
        return;
    }
    for (const std::string& ch : characters(text)) {
        cairo_move_to(cr, x, y);
        cairo_show_text(cr, ch.c_str());
        // Steps by exactly the per-character amount `textWidth` sums, so centred and right-aligned
        // tracked text ends where it was measured.
        x += advance(cr, ch) + tracking;
    }
}

void textCentre(cairo_t* cr, double cx, double y, const std::string& text, double tracking) {
    // A word 20 pixels wide centred at 100 starts at 90.
    textLeft(cr, cx - textWidth(cr, text, tracking) / 2.0, y, text, tracking);
}

void textRight(cairo_t* cr, double x, double y, const std::string& text, double tracking) {
    textLeft(cr, x - textWidth(cr, text, tracking), y, text, tracking);
}

Image::Image(int width, int height, int scale)
    : width_(width), height_(height), scale_(scale),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale)) {}

cairo_t* Image::context() const {
    cairo_t* cr = cairo_create(surface_);
    // Scaling by `scale_` lets callers draw in logical pixels while the surface holds scale times
    // as many image pixels.
    cairo_scale(cr, scale_, scale_);
    return cr;
}

Image::~Image() {
    cairo_surface_destroy(surface_);
}

Rgb Image::pixel(int x, int y) const {
    // Flushes pending cairo drawing into memory before it is read.
    cairo_surface_flush(surface_);
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    // RGB24 keeps each pixel in a native 32-bit word with red in bits 16..23, green in 8..15 and
    // blue in 0..7; x and y are image pixels and must lie inside the surface.
    const uint32_t p = reinterpret_cast<const uint32_t*>(row)[x];
    return {double((p >> 16) & 0xff), double((p >> 8) & 0xff), double(p & 0xff)};
}

static uint32_t pack(Rgb c) {
    // Rounds to the nearest whole value, then clamps: 254.6 becomes 255 and -3 becomes 0.
    auto q = [](double v) { return uint32_t(std::clamp(std::lround(v), 0L, 255L)); };
    return 0xff000000u | (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
}

void Image::setPixel(int x, int y, Rgb c) {
    cairo_surface_flush(surface_);
    unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    reinterpret_cast<uint32_t*>(row)[x] = pack(c);
    // Tells cairo that the memory changed, so later drawing on this surface sees the write.
    cairo_surface_mark_dirty(surface_);
}

void Image::avoidPureWhite() {
    for (int y = 0; y < height_ * scale_; ++y) {
        for (int x = 0; x < width_ * scale_; ++x) {
            const Rgb p = pixel(x, y);
            // The exact comparison works because `pixel` builds each channel from a whole byte.
            if (p.r == 255 && p.g == 255 && p.b == 255) setPixel(x, y, {254, 254, 254});
        }
    }
}

bool Image::writePng(const std::string& path) const {
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void paintOverlay(Image& out, int top, int height, const std::function<void(cairo_t*)>& paint,
                  const std::function<Rgb(int x, int y)>& under, bool opaque) {
    const int s = out.scale();
    const int w = out.width() * s;
    const int h = height * s;
    // The new ARGB32 surface starts fully transparent, so the alpha that `paint` leaves shows
    // exactly what the shape covered.
    cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(shape);
    cairo_scale(cr, s, s);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(shape);
    const unsigned char* data = cairo_image_surface_get_data(shape);
    const int stride = cairo_image_surface_get_stride(shape);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const double a = double(p >> 24) / 255.0;
            // Untouched pixels become pure white. With `opaque` they fall through with a = 0 and
            // take exactly the colour from `under`.
            if (a == 0.0 && !opaque) {
                out.setPixel(x, top * s + y, {255, 255, 255});
                continue;
            }
            // Premultiplied source over the colour underneath.
            const Rgb below = under(x, y);
            // Cairo stores colour premultiplied by alpha, so only the underlying colour is scaled:
            // at a = 0.5, premultiplied red 100 over red 200 gives 100 + 100 = 200.
            Rgb c{double((p >> 16) & 0xff) + below.r * (1 - a),
                  double((p >> 8) & 0xff) + below.g * (1 - a),
                  double(p & 0xff) + below.b * (1 - a)};
            // A covered pixel that rounds to white in all three channels would read as a hole, so
            // it is moved to 254.
            if (std::lround(c.r) >= 255 && std::lround(c.g) >= 255 && std::lround(c.b) >= 255)
                c = {254, 254, 254};
            // `under` receives frame-relative y, while the write is offset by the frame's first
            // image row.
            out.setPixel(x, top * s + y, c);
        }
    }
    cairo_surface_destroy(shape);
}

} // namespace k27::art
