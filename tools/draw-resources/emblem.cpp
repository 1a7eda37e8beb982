// The shield emblem and the pictures built around it: the about picture and
// the module's logo.
#include "painters.h"
#include "palette.h"

#include <cmath>

namespace k27::art {

namespace p = palette;

namespace {

constexpr double kPi = 3.14159265358979323846;

void shieldPath(cairo_t* cr, double x, double y, double w, double h) {
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_curve_to(cr, x + w * 0.3, y + h * 0.04, x + w * 0.7, y + h * 0.04, x + w, y);
    cairo_line_to(cr, x + w, y + h * 0.45);
    cairo_curve_to(cr, x + w, y + h * 0.74, x + w * 0.66, y + h * 0.9, x + w / 2, y + h);
    cairo_curve_to(cr, x + w * 0.34, y + h * 0.9, x, y + h * 0.74, x, y + h * 0.45);
    cairo_close_path(cr);
}

void gradientFill(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r / 255, top.g / 255, top.b / 255);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r / 255, bottom.g / 255, bottom.b / 255);
    cairo_set_source(cr, g);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
}

} // namespace

// Saving here and restoring at the end keeps the clip, colour source, line width and font set
// below from reaching the caller's context.
void drawShield(cairo_t* cr, double x, double y, double w, double h, bool withText) {
    cairo_save(cr);
    // Shadow, then a dark outline, a brown field with a red chief, a gold inner line.
    shieldPath(cr, x + 0.8, y + 1.6, w, h);
    setColour(cr, Rgb{40, 28, 12}, 0.35);
    cairo_fill(cr);
    shieldPath(cr, x, y, w, h);
    setColour(cr, Rgb{52, 30, 12});
    cairo_fill(cr);

    // Border width is 3 % of the width but never under 1.2: the about shield (w 46) gets 1.38, a
    // 23-wide shield gets 1.2.
    const double b = std::max(1.2, w * 0.03);
    shieldPath(cr, x + b, y + b, w - 2 * b, h - 2 * b);
    // The gradient spans the full height y..y+h, not the inset box. gradientFill keeps the path,
    // so the clip below uses this inset outline.
    gradientFill(cr, y, y + h, Rgb{146, 88, 44}, Rgb{84, 46, 20});
    // Clipping to the inset shield cuts the rectangular chief and its rule to the shield's curved
    // top. The clip also consumes the path.
    cairo_clip(cr);
    // The chief covers the top 27 % of the height: for h 56 it ends 15.12 below y.
    const double chief = y + h * 0.27;
    cairo_rectangle(cr, x, y, w, chief - y);
    gradientFill(cr, y, chief, Rgb{228, 52, 36}, Rgb{176, 18, 10});
    // Clears the chief rectangle that gradientFill left in place, so the rule below is not added
    // to it.
    cairo_new_path(cr);
    setColour(cr, Rgb{60, 20, 8}, 0.6);
    cairo_rectangle(cr, x, chief, w, std::max(1.0, h * 0.015));
    cairo_fill(cr);
    // The clip is dropped here so the gold line and the text below are not confined to the inset
    // field.
    cairo_reset_clip(cr);

    // The gold line sits inside the border by a further 6 % of the width (at least 1.6): for w 46
    // that is 1.38 + 2.76 = 4.14 from the edge.
    const double g = b + std::max(1.6, w * 0.06);
    shieldPath(cr, x + g, y + g, w - 2 * g, h - 2 * g);
    setColour(cr, Rgb{226, 200, 128}, 0.9);
    cairo_set_line_width(cr, std::max(0.8, w * 0.022));
    cairo_stroke(cr);

    const double cx = x + w / 2;
    // With text, the shield shows the name and the bar glyph, as in the about picture. Without it,
    // a larger single letter sits lower, as in the logo.
    if (withText) {
        useFont(cr, w * 0.36, Weight::Bold);
        setColour(cr, p::kCream);
        textCentre(cr, cx, y + h * 0.55, "K27");
        // A decaying impulse response: the reverb in a glyph.
        const int bars = 6;
        const double step = w * 0.075, barWidth = std::max(1.0, w * 0.04);
        const double base = y + h * 0.80, tallest = h * 0.14;
        setColour(cr, Rgb{226, 200, 128}, 0.95);
        for (int i = 0; i < bars; ++i) {
            // The bars are centred on cx: the first bar's centre is 2.5 steps left of it.
            // Subtracting half the bar width turns that centre into the left edge.
            const double bx = cx - step * (bars - 1) / 2.0 + i * step - barWidth / 2;
            // Each bar is 0.62 times the previous one. For h 56 the heights are 7.84, 4.86, 3.01,
            // 1.87, 1.16 and 0.72.
            const double bh = tallest * std::pow(0.62, i);
            cairo_rectangle(cr, bx, base - bh, barWidth, bh);
        }
        // All six rectangles are collected in one path and filled together.
        cairo_fill(cr);
    } else {
        useFont(cr, w * 0.5, Weight::Bold);
        setColour(cr, p::kCream);
        textCentre(cr, cx, y + h * 0.74, "K");
    }
    cairo_restore(cr);
}

void paintAbout(Image& out) {
    const double w = out.width(), h = out.height();
    cairo_t* cr = out.context();
    // Parchment ground so the editor's red version line (band 34..64) reads well.
    cairo_rectangle(cr, 0, 0, w, h);
    gradientFill(cr, 0, h, Rgb{247, 241, 220}, Rgb{222, 210, 164});
    // Drops the rectangle that gradientFill preserved. The vignette is painted over the whole
    // surface and needs no path.
    cairo_new_path(cr);
    // Fully transparent within 0.35·h of the point (w/2, 0.45·h), then rising to 22 % brown at
    // 0.62·w, so the corners darken.
    cairo_pattern_t* vignette =
        cairo_pattern_create_radial(w / 2, h * 0.45, h * 0.35, w / 2, h * 0.45, w * 0.62);
    cairo_pattern_add_color_stop_rgba(vignette, 0, 0.35, 0.22, 0.08, 0.0);
    cairo_pattern_add_color_stop_rgba(vignette, 1, 0.35, 0.22, 0.08, 0.22);
    cairo_set_source(cr, vignette);
    cairo_paint(cr);
    cairo_pattern_destroy(vignette);
    // Frame: dark outer line, brown inner rule.
    setColour(cr, Rgb{52, 30, 12});
    cairo_set_line_width(cr, 2);
    // Inset by 1 so the 2-wide stroke covers pixels 0..2 and stays inside the image. The inner
    // rule's .5 offset puts a 1-wide line on pixel centres so it stays crisp.
    cairo_rectangle(cr, 1, 1, w - 2, h - 2);
    cairo_stroke(cr);
    setColour(cr, p::kBrown, 0.8);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 5.5, 5.5, w - 11, h - 11);
    cairo_stroke(cr);

    useFont(cr, 9, Weight::Bold);
    setColour(cr, p::kBrown);
    textCentre(cr, w / 2, 22, "BRACKWATER LABS", 2.2);
    // Rules framing the version band, which the editor fills.
    setColour(cr, p::kBrown, 0.45);
    // The 1-pixel rules at y 30 and 67 bracket the 34..64 band that the editor writes into.
    cairo_rectangle(cr, 40, 30, w - 80, 1);
    cairo_rectangle(cr, 40, 67, w - 80, 1);
    cairo_fill(cr);

    // A 46 × 56 shield centred horizontally, spanning y 74 to 130, above the title at 159.
    drawShield(cr, w / 2 - 23, 74, 46, 56, true);

    useFont(cr, 26, Weight::Bold);
    setColour(cr, Rgb{60, 36, 16});
    textCentre(cr, w / 2, 159, "K27 Reverb");
    useFont(cr, 9.5, Weight::Regular);
    setColour(cr, p::kInkSoft);
    textCentre(cr, w / 2, 173, "stereo algorithmic reverb", 0.6);
    // A small ornament: two rules and a red diamond.
    setColour(cr, p::kBrown, 0.55);
    cairo_rectangle(cr, w / 2 - 60, 181, 52, 1);
    cairo_rectangle(cr, w / 2 + 8, 181, 52, 1);
    cairo_fill(cr);
    setColour(cr, p::kRed);
    // The diamond reaches 3 in each direction from (w/2, 181.5). It sits in the 16-pixel gap
    // between the two rules, which end at w/2 − 8 and start at w/2 + 8.
    cairo_move_to(cr, w / 2, 178.5);
    cairo_line_to(cr, w / 2 + 3, 181.5);
    cairo_line_to(cr, w / 2, 184.5);
    cairo_line_to(cr, w / 2 - 3, 181.5);
    cairo_close_path(cr);
    cairo_fill(cr);
    useFont(cr, 7.5, Weight::Regular);
    setColour(cr, p::kInkSoft, 0.8);
    textCentre(cr, w / 2, 193, "click to close", 0.4);
    // The painter destroys the context it got from out.context() before the finished pixels are
    // adjusted so none stay pure white.
    cairo_destroy(cr);
    out.avoidPureWhite();
}

void paintLogo(Image& out) {
    const double w = out.width(), h = out.height();
    cairo_t* cr = out.context();
    cairo_rectangle(cr, 0, 0, w, h);
    gradientFill(cr, 0, h, p::kKhakiLight, p::kKhakiDark);
    cairo_new_path(cr);
    // The shield is inset 4.5 at the sides, 2.5 at the top and 3.5 at the bottom: in a 32 × 32
    // logo it is 23 × 26.
    drawShield(cr, 4.5, 2.5, w - 9, h - 6, false);
    cairo_destroy(cr);
    out.avoidPureWhite();
}

} // namespace k27::art
