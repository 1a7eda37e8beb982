// The panel (10001): everything of the editor that never changes. Controls are
// drawn over it by the editor at the places of panel_layout.h, so nothing here
// may reach into a control's rectangle except what the control expects under it.
#include "painters.h"
#include "palette.h"
#include "panel_layout.h"

#include <cmath>

namespace k27::art {

namespace p = palette;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Knob skirts and scales: the caps (26 and 15 pixels) sit in the middle.
constexpr double kLargeSkirt = 16.5;
constexpr double kSmallSkirt = 10.0;

// The caption band across the middle of the panel, between the two knob rows.
constexpr double kBandTop = 124;
constexpr double kBandBottom = 141;
constexpr double kBandLeft = 36;
constexpr double kBandRight = 865;

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void verticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r / 255, top.g / 255, top.b / 255);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r / 255, bottom.g / 255, bottom.b / 255);
    cairo_set_source(cr, g);
    cairo_pattern_destroy(g);
}

void hline(cairo_t* cr, double x0, double x1, double y, Rgb c, double alpha = 1.0) {
    setColour(cr, c, alpha);
    cairo_rectangle(cr, x0, y, x1 - x0, 1);
    cairo_fill(cr);
}

void panel(cairo_t* cr) {
    verticalGradient(cr, kTopBarHeight, kPanelHeight, p::kKhakiLight, p::kKhakiDark);
    cairo_paint(cr);
    // A faint outer bevel gives the panel an edge inside the host's window.
    hline(cr, 0, kPanelWidth, kPanelHeight - 1, p::kInk, 0.35);
    setColour(cr, p::kInk, 0.35);
    cairo_rectangle(cr, 0, kTopBarHeight, 1, kPanelHeight - kTopBarHeight);
    cairo_rectangle(cr, kPanelWidth - 1, kTopBarHeight, 1, kPanelHeight - kTopBarHeight);
    cairo_fill(cr);
}

void whiteBox(cairo_t* cr, const Box& b, bool onBar) {
    // A one-pixel shadow above and a highlight below make the box sit in the panel.
    const Rgb shadow = onBar ? Rgb{30, 20, 10} : p::kInkSoft;
    const Rgb light = onBar ? Rgb{140, 110, 75} : Rgb{222, 212, 160};
    hline(cr, b.x, b.x + b.w, b.y - 1, shadow, onBar ? 0.8 : 0.55);
    hline(cr, b.x, b.x + b.w, b.y + b.h, light, 0.9);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_fill(cr);
}

void topBar(cairo_t* cr) {
    verticalGradient(cr, 0, kTopBarHeight, p::kBarTop, p::kBarBottom);
    cairo_rectangle(cr, 0, 0, kPanelWidth, kTopBarHeight);
    cairo_fill(cr);
    hline(cr, 0, kPanelWidth, 0, shade(p::kBarTop, 1.25));
    hline(cr, 0, kPanelWidth, kTopBarHeight, p::kInk, 0.55);
    hline(cr, 0, kPanelWidth, kTopBarHeight + 1, p::kInk, 0.18);

    const double baseline = 14;
    // Product word mark at the left end.
    useFont(cr, 12, Weight::Bold);
    setColour(cr, p::kCream);
    textLeft(cr, 12, baseline, "K27");
    const double k27 = textWidth(cr, "K27");
    useFont(cr, 9, Weight::Regular);
    setColour(cr, Rgb{214, 196, 140});
    textLeft(cr, 12 + k27 + 5, baseline, "REVERB", 1.6);

    useFont(cr, 10, Weight::Regular);
    setColour(cr, p::kCream);
    textRight(cr, kFavourites.x - 6, baseline, "Favorites");
    textRight(cr, kProgramBox.x - 6, baseline, "Program");
    textRight(cr, kFileMenu.x - 6, baseline, "File");

    // The favourites strip sits in a dark well one pixel wider all round; the
    // strip's cells reach one row above the strip, so the well starts above that.
    setColour(cr, Rgb{28, 19, 10});
    cairo_rectangle(cr, kFavourites.x - 1, kFavourites.y - 2, kFavourites.w + 2, kFavourites.h + 3);
    cairo_fill(cr);
    hline(cr, kFavourites.x - 1, kFavourites.x + kFavourites.w + 1,
          kFavourites.y + kFavourites.h + 1, Rgb{140, 110, 75}, 0.9);

    // Program box: white, with the selector's red arrow in its right 9 pixels.
    whiteBox(cr, kProgramBox, true);
    const double ax = kProgramBox.x + kProgramBox.w - kProgramArrowWidth;
    setColour(cr, Rgb{214, 210, 200});
    cairo_rectangle(cr, ax, kProgramBox.y + 2, 1, kProgramBox.h - 4);
    cairo_fill(cr);
    const double mid = ax + 1 + (kProgramArrowWidth - 1) / 2.0;
    const double cy = kProgramBox.y + kProgramBox.h / 2.0;
    setColour(cr, p::kRed);
    cairo_move_to(cr, mid - 3, cy - 1.5);
    cairo_line_to(cr, mid + 3, cy - 1.5);
    cairo_line_to(cr, mid, cy + 2);
    cairo_close_path(cr);
    cairo_fill(cr);

    whiteBox(cr, kNameBox, true);

    // The file menu draws nothing itself: its face, with the bank label, is ours.
    drawButtonFace(cr, kFileMenu.x, kFileMenu.y, kFileMenu.w, kFileMenu.h, 1, "Bank");
}

void meterSlot(cairo_t* cr, const Box& a, const Box& b, bool leftSide) {
    const double x = a.x - 3, y = a.y - 3, w = (b.x + b.w + 3) - x, h = a.h + 6;
    // Recessed well: a highlight below and right, the dark well, an inner shadow.
    setColour(cr, Rgb{226, 216, 162}, 0.8);
    roundedRect(cr, x, y, w + 1, h + 1, 3);
    cairo_fill(cr);
    setColour(cr, p::kWell);
    roundedRect(cr, x, y, w, h, 3);
    cairo_fill(cr);
    setColour(cr, Rgb{20, 14, 8}, 0.5);
    cairo_rectangle(cr, x + 2, y + 1, w - 4, 1);
    cairo_fill(cr);

    useFont(cr, 8, Weight::Bold);
    setColour(cr, p::kInk);
    textCentre(cr, a.x + a.w / 2.0, y - 4, "L");
    textCentre(cr, b.x + b.w / 2.0, y - 4, "R");
    useFont(cr, 7, Weight::Bold);
    setColour(cr, p::kInkSoft);
    textCentre(cr, x + w / 2.0, y - 14, leftSide ? "IN" : "OUT");

    // Scale ticks every 12 dB beside the slot, on the panel side.
    const double tx = leftSide ? x + w + 2 : x - 5;
    setColour(cr, p::kInkSoft, 0.9);
    for (int db = 0; db <= 60; db += 12) {
        const double ty = a.y + std::floor(db / 60.0 * a.h) - (db == 60 ? 1 : 0);
        cairo_rectangle(cr, tx, ty, db % 24 == 0 ? 3 : 2, 1);
        if (!leftSide && db % 24 != 0) cairo_rectangle(cr, tx + 1, ty, 2, 1);
    }
    cairo_fill(cr);
}

void knobBody(cairo_t* cr, const KnobPlace& k) {
    const double size = k.large ? kLargeKnob : kSmallKnob;
    const double cx = k.knobX + size / 2.0, cy = k.knobY + size / 2.0;
    const double r = k.large ? kLargeSkirt : kSmallSkirt;

    // Soft drop shadow, down and slightly right.
    for (int i = 0; i < 4; ++i) {
        setColour(cr, Rgb{40, 30, 15}, 0.09);
        cairo_arc(cr, cx + 0.6, cy + 1.4, r + 2.0 - i * 0.6, 0, 2 * kPi);
        cairo_fill(cr);
    }
    // The skirt, lit from the upper left.
    cairo_pattern_t* g = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
    cairo_pattern_add_color_stop_rgb(g, 0, p::kKnobLight.r / 255, p::kKnobLight.g / 255,
                                     p::kKnobLight.b / 255);
    cairo_pattern_add_color_stop_rgb(g, 1, p::kKnobDark.r / 255, p::kKnobDark.g / 255,
                                     p::kKnobDark.b / 255);
    cairo_set_source(cr, g);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    setColour(cr, Rgb{232, 222, 180}, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_arc(cr, cx, cy, r - 0.5, 0.9 * kPi, 1.6 * kPi);
    cairo_stroke(cr);

    // The scale: 270 degrees clockwise from the lower left, as the handle travels.
    const int ticks = k.large ? 11 : 7;
    const double r1 = r + (k.large ? 2.0 : 1.5), r2 = r + (k.large ? 4.5 : 3.5);
    setColour(cr, p::kInkSoft);
    cairo_set_line_width(cr, 1.1);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    for (int i = 0; i < ticks; ++i) {
        const double v = double(i) / (ticks - 1);
        const double a = 5 * kPi / 4 - v * 3 * kPi / 2;
        const bool major = i == 0 || i == ticks - 1 || i == (ticks - 1) / 2;
        const double outer = major ? r2 + 0.5 : r2;
        cairo_move_to(cr, cx + std::cos(a) * r1, cy - std::sin(a) * r1);
        cairo_line_to(cr, cx + std::cos(a) * outer, cy - std::sin(a) * outer);
    }
    cairo_stroke(cr);

    // Caption above the knob.
    useFont(cr, k.large ? 9.5 : 9, Weight::Regular);
    setColour(cr, p::kInk);
    const double baseline = k.large ? k.knobY - 13 : k.knobY - 10;
    textCentre(cr, cx, baseline, k.caption);
}

void arrow(cairo_t* cr, double tipX, double cy, double dir) {
    cairo_move_to(cr, tipX, cy);
    cairo_line_to(cr, tipX - dir * 4, cy - 3);
    cairo_line_to(cr, tipX - dir * 4, cy + 3);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void valueField(cairo_t* cr, const KnobPlace& k) {
    whiteBox(cr, {k.fieldX, k.fieldY, kFieldWidth, kFieldHeight}, false);
    const double right = k.fieldX + kFieldWidth + 2;
    const double baseline = k.fieldY + 10;
    const double cy = k.fieldY + kFieldHeight / 2.0;
    setColour(cr, p::kInkSoft);
    useFont(cr, 7.5, Weight::Regular);
    const ParamInfo& info = paramInfo(k.id);
    if (info.mark == ParamMark::Arrows) {
        arrow(cr, k.fieldX - 6, cy, -1);
        arrow(cr, k.fieldX + kFieldWidth + 6, cy, 1);
    } else if (*info.panelLabel) {
        textLeft(cr, right, baseline, info.panelLabel);
    }
}

struct Group {
    const char* caption;
    double centre;   // over the middle of its knobs
    double leftEdge; // divider to the previous group (none for the first)
};

// Left to right; each caption sits over the middle of its group's knobs.
constexpr Group kGroups[] = {
    {"Predelay", 74.5, kBandLeft}, {"Early Reverb", 166.5, 114}, {"Reverb Mix", 259, 222},
    {"Late Reverb", 350.5, 298},   {"Modulation", 457.5, 405},   {"Decay Damping", 580, 513},
    {"Equalizer", 717.5, 656},     {"Master", 825.5, 792},
};

void captionBand(cairo_t* cr) {
    const double h = kBandBottom - kBandTop;
    setColour(cr, Rgb{226, 216, 162}, 0.8);
    roundedRect(cr, kBandLeft, kBandTop + 1, kBandRight - kBandLeft, h, 3);
    cairo_fill(cr);
    verticalGradient(cr, kBandTop, kBandBottom, p::kBandTop, p::kBandBottom);
    roundedRect(cr, kBandLeft, kBandTop, kBandRight - kBandLeft, h, 3);
    cairo_fill(cr);
    hline(cr, kBandLeft + 3, kBandRight - 3, kBandTop, Rgb{196, 140, 90}, 0.8);

    for (const Group& g : kGroups) {
        if (g.leftEdge > kBandLeft) {
            setColour(cr, Rgb{80, 45, 20}, 0.8);
            cairo_rectangle(cr, g.leftEdge, kBandTop + 3, 1, h - 6);
            cairo_fill(cr);
            setColour(cr, Rgb{190, 130, 80}, 0.6);
            cairo_rectangle(cr, g.leftEdge + 1, kBandTop + 3, 1, h - 6);
            cairo_fill(cr);
        }
        useFont(cr, 9.5, Weight::Bold);
        setColour(cr, p::kCream);
        textCentre(cr, g.centre, kBandTop + 12, g.caption, 0.4);
    }
}

void indicatorBezel(cairo_t* cr) {
    const double cx = kIndicator.x + kIndicator.w / 2.0, cy = kIndicator.y + kIndicator.h / 2.0;
    setColour(cr, Rgb{226, 216, 162}, 0.9);
    cairo_arc(cr, cx + 0.4, cy + 0.6, 6.0, 0, 2 * kPi);
    cairo_fill(cr);
    setColour(cr, p::kWell);
    cairo_arc(cr, cx, cy, 5.6, 0, 2 * kPi);
    cairo_fill(cr);
    setColour(cr, p::kKhaki);
    cairo_arc(cr, cx, cy, 3.9, 0, 2 * kPi);
    cairo_fill(cr);
}

void aboutShield(cairo_t* cr) {
    const Box& b = kAboutClick;
    drawShield(cr, b.x + 3, b.y + 2, b.w - 6, b.h - 5, true);
}

} // namespace

void paintBackground(Image& out) {
    cairo_t* cr = out.context();
    panel(cr);
    topBar(cr);
    meterSlot(cr, kMeters[0], kMeters[1], true);
    meterSlot(cr, kMeters[2], kMeters[3], false);
    captionBand(cr);
    for (const KnobPlace& k : kKnobs) {
        knobBody(cr, k);
        valueField(cr, k);
    }
    indicatorBezel(cr);
    aboutShield(cr);
    cairo_destroy(cr);
}

} // namespace k27::art
