// The control bitmaps: knob caps and handles, meter columns, the favourites
// strip and the set and copy button strips. Those drawn with transparency are
// blended at their edges with what lies under them on the panel.
#include "painters.h"
#include "palette.h"
#include "panel_layout.h"

#include <cmath>

namespace k27::art {

namespace p = palette;

namespace {

constexpr double kPi = 3.14159265358979323846;

// `out` holds one square cap. `under` reads the panel at the knob's top-left corner, so the cap's
// anti-aliased rim blends with the skirt it covers.
void cap(Image& out, const Image& background, const KnobPlace& where) {
    const double size = out.width();
    // A 26-pixel cap gives c = 13 and r = 12.6; the 0.4 margin keeps the rim inside the image.
    const double c = size / 2.0, r = c - 0.4;
    paintOverlay(
        out, 0, out.height(),
        [&](cairo_t* cr) {
            // Turned-metal look: light upper left, a darker rim, a faint inner ring.
            cairo_pattern_t* g =
                cairo_pattern_create_radial(c - r * 0.35, c - r * 0.45, r * 0.1, c, c, r);
            cairo_pattern_add_color_stop_rgb(g, 0, p::kCapLight.r / 255, p::kCapLight.g / 255,
                                             p::kCapLight.b / 255);
            cairo_pattern_add_color_stop_rgb(g, 1, p::kCapDark.r / 255, p::kCapDark.g / 255,
                                             p::kCapDark.b / 255);
            cairo_set_source(cr, g);
            cairo_arc(cr, c, c, r, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
            setColour(cr, p::kCapRim);
            cairo_set_line_width(cr, 1.0);
            cairo_arc(cr, c, c, r - 0.5, 0, 2 * kPi);
            cairo_stroke(cr);
            setColour(cr, Rgb{255, 255, 250}, 0.55);
            // With y pointing down, angles from 1.05π to 1.45π run over the upper-left quarter,
            // where the light falls.
            cairo_arc(cr, c, c, r - 1.5, 1.05 * kPi, 1.45 * kPi);
            cairo_stroke(cr);
            setColour(cr, p::kCapRim, 0.25);
            cairo_arc(cr, c, c, r * 0.42, 0, 2 * kPi);
            cairo_stroke(cr);
        },
        [&](int x, int y) {
            const int s = background.scale();
            // `x` and `y` are image pixels of `out` added to image pixels of `background`, so both
            // images are expected to share one scale.
            return background.pixel(where.knobX * s + x, where.knobY * s + y);
        });
}

const KnobPlace& firstKnob(bool large) {
    for (const KnobPlace& k : kKnobs)
        if (k.large == large) return k;
    // Used when no knob of the requested size exists, in which case the cap is blended against a
    // knob of the other size.
    return kKnobs[0];
}

// The handle rides on the cap at (r - inset) from its centre; its edge pixels
// blend with the cap at the top of its travel.
void handle(Image& out, const Image& cap, int inset) {
    const double n = out.width();
    const double r = cap.width() / 2.0;
    // px is the cap's centre column and py reduces to the inset from the top: a 26-pixel cap with
    // inset 4 gives r = 13, px = 13 and py = int(4.5) = 4.
    const int px = int(r + 0.5), py = int(r - (r - inset) + 0.5);
    // A single cap colour, sampled where the handle sits at the top of its travel, stands for
    // everything under the handle's edge.
    const Rgb under = cap.pixel(px * cap.scale(), py * cap.scale());
    paintOverlay(
        out, 0, out.height(),
        [&](cairo_t* cr) {
            cairo_pattern_t* g =
                cairo_pattern_create_radial(n * 0.4, n * 0.35, 0, n / 2, n / 2, n * 0.55);
            cairo_pattern_add_color_stop_rgb(g, 0, 235 / 255.0, 60 / 255.0, 45 / 255.0);
            cairo_pattern_add_color_stop_rgb(g, 1, p::kRed.r / 255, p::kRed.g / 255,
                                             p::kRed.b / 255);
            cairo_set_source(cr, g);
            // The radius is 0.1 over half the width, so the edge pixels are touched and blended
            // rather than turned white.
            cairo_arc(cr, n / 2, n / 2, n / 2 + 0.1, 0, 2 * kPi);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        },
        [&](int, int) { return under; });
}

} // namespace

void paintLargeCap(Image& out, const Image& background) {
    cap(out, background, firstKnob(true));
}
void paintSmallCap(Image& out, const Image& background) {
    cap(out, background, firstKnob(false));
}
void paintLargeHandle(Image& out, const Image& cap) {
    // The large handle rides 4 pixels in from the cap's edge and the small one 3.
    handle(out, cap, 4);
}
void paintSmallHandle(Image& out, const Image& cap) {
    handle(out, cap, 3);
}

void paintMeter(Image& out, bool lit) {
    // Drawn opaque by the meter: a grey frame round a flat column, so the lit
    // and unlit strips differ only inside the frame.
    const Rgb fill = lit ? p::kMeterRed : p::kKhaki;
    // Paints the whole frame in the frame colour, then the column one pixel in on every side: a
    // 6-pixel-wide image keeps a 4-pixel column from x = 1.
    cairo_t* cr = out.context();
    setColour(cr, p::kMeterFrame);
    cairo_paint(cr);
    setColour(cr, fill);
    cairo_rectangle(cr, 1, 1, out.width() - 2, out.height() - 2);
    cairo_fill(cr);
    cairo_destroy(cr);
}

void paintFavourites(Image& out) {
    // Eight frames alike; each: eight 14-pixel cells, each followed by a grey line.
    cairo_t* cr = out.context();
    setColour(cr, p::kCellWhite);
    cairo_paint(cr);
    setColour(cr, p::kCellLine);
    // The period is 15, so lines fall at x = 14, 29, 44 and so on, and each line runs the full
    // image height, through every frame at once.
    for (int x = 14; x < out.width(); x += 15)
        cairo_rectangle(cr, x, 0, 1, out.height());
    cairo_fill(cr);
    cairo_destroy(cr);
}

void drawButtonFace(cairo_t* cr, double x, double y, double w, double h, int style,
                    const char* word) {
    struct Look {
        Rgb top, bottom, border, text, highlight;
    };
    static const Look looks[] = {
        {{200, 192, 162}, {182, 173, 140}, {52, 38, 22}, {150, 138, 108}, {218, 212, 188}},
        {{246, 238, 212}, {214, 202, 160}, {34, 24, 12}, {78, 50, 26}, {254, 250, 236}},
        {{236, 62, 44}, {180, 20, 12}, {50, 10, 6}, {250, 236, 220}, {250, 130, 110}},
    };
    // The style must be 0, 1 or 2. `paintButton` passes its frame index here, so frame s gets look
    // s.
    const Look& l = looks[style];
    const double r = 2.5;
    auto path = [&](double inset) {
        const double x0 = x + inset, y0 = y + inset, x1 = x + w - inset, y1 = y + h - inset;
        // The corner radius shrinks by half the inset, so the inner outline at inset 1 uses 2 and
        // stays close to the outer one.
        const double rr = r - inset * 0.5;
        cairo_new_sub_path(cr);
        cairo_arc(cr, x1 - rr, y0 + rr, rr, -kPi / 2, 0);
        cairo_arc(cr, x1 - rr, y1 - rr, rr, 0, kPi / 2);
        cairo_arc(cr, x0 + rr, y1 - rr, rr, kPi / 2, kPi);
        cairo_arc(cr, x0 + rr, y0 + rr, rr, kPi, 3 * kPi / 2);
        cairo_close_path(cr);
    };
    setColour(cr, l.border);
    path(0);
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y + 1, 0, y + h - 1);
    cairo_pattern_add_color_stop_rgb(g, 0, l.top.r / 255, l.top.g / 255, l.top.b / 255);
    cairo_pattern_add_color_stop_rgb(g, 1, l.bottom.r / 255, l.bottom.g / 255, l.bottom.b / 255);
    cairo_set_source(cr, g);
    // The gradient fills a path one pixel inside the border fill, leaving a one-pixel border ring
    // around it.
    path(1);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    setColour(cr, l.highlight, 0.9);
    cairo_rectangle(cr, x + 2, y + 1, w - 4, 1);
    cairo_fill(cr);

    useFont(cr, 9, Weight::Bold);
    setColour(cr, l.text);
    // The baseline sits 3 pixels below the vertical middle, so 9-pixel bold capitals look centred.
    textCentre(cr, x + w / 2.0, y + h / 2.0 + 3, word, 0.2);
}

void paintButton(Image& out, const Image& background, int atX, int atY, const char* word) {
    const int frames = 3;
    // Three frames are stacked top to bottom; integer division leaves any remainder rows below the
    // last frame unpainted.
    const int fh = out.height() / frames;
    for (int s = 0; s < frames; ++s) {
        paintOverlay(
            out, s * fh, fh,
            [&](cairo_t* cr) { drawButtonFace(cr, 0, 0, out.width(), fh, s, word); },
            [&](int x, int y) {
                const int scale = background.scale();
                // Coordinates are frame-relative, so each of the three frames blends against the
                // same patch of panel at (atX, atY).
                return background.pixel(atX * scale + x, atY * scale + y);
            },
            true); // the buttons are drawn opaque
    }
}

} // namespace k27::art
