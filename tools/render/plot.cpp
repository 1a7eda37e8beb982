/*
 * Renders a stereo response and its analysis with cairo into one fixed-size PNG. The image holds a
 * title, a waveform panel with the left channel above the right, an energy-decay panel with the
 * fitted RT60 lines, and a log-frequency spectrogram of the mid signal with a colour bar.
 * writeResponsePlot paints everything top to bottom on a single RGB24 surface, using Panel to map
 * time and value to pixels, and every panel shares one time axis spanning the whole rendered
 * length. Finally the surface is encoded as PNG and streamed to the caller's descriptor through
 * writeToFd.
 */
#include "tools/render/plot.h"

#include "tools/render/spectrogram.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace k27::analysis {

namespace {

// Image size in pixels; the three panels below (ending at y 340, 690 and 1060) are laid out to fit
// within this height.
constexpr int kWidth = 1400;
constexpr int kHeight = 1120;
constexpr double kLeft = 90.0;   // plot area's left edge (room for axis labels)
constexpr double kRight = 110.0; // room on the right for the colour bar
constexpr const char* kFont = "Liberation Sans";

struct Rgb {
    double r, g, b;
};
constexpr Rgb kBackground = {0.985, 0.985, 0.98};
constexpr Rgb kPanel = {1.0, 1.0, 1.0};
constexpr Rgb kGrid = {0.86, 0.87, 0.89};
constexpr Rgb kAxis = {0.35, 0.37, 0.40};
constexpr Rgb kText = {0.12, 0.13, 0.15};
constexpr Rgb kLeftColour = {0.12, 0.40, 0.75};  // left channel
constexpr Rgb kRightColour = {0.85, 0.37, 0.05}; // right channel

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

// Places s so that (x, y) falls at fraction alignX of its ink width and alignY of its ink height:
// 0,0 puts the ink's top-left there, 0.5,0.5 centres it, 1,0 right-aligns it. Subtracting the
// bearings positions by the glyphs' ink box rather than the baseline origin.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, double alignX,
          double alignY, bool bold = false) {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - e.x_bearing - e.width * alignX, y - e.y_bearing - e.height * alignY);
    cairo_show_text(cr, s.c_str());
}

// Rotates a quarter turn anticlockwise about (x, y), so the text reads bottom to top and is
// centred on that point; save and restore keep the rotation out of later drawing.
void verticalText(cairo_t* cr, double x, double y, const std::string& s, double size) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, -M_PI / 2);
    text(cr, 0, 0, s, size, 0.5, 0.5);
    cairo_restore(cr);
}

// A rectangle in pixels. px maps t in t0..t1 onto x..x+w, and py maps v in v0..v1 from the bottom
// edge to the top, because cairo's y grows downward. Values outside the ranges map outside the
// rectangle.
struct Panel {
    double x, y, w, h;
    double px(double t, double t0, double t1) const { return x + (t - t0) / (t1 - t0) * w; }
    double py(double v, double v0, double v1) const { return y + h - (v - v0) / (v1 - v0) * h; }
};

// Fills the panel white and puts its bold title 10 pixels above it; called before the content,
// while panelBorder is called afterwards so the frame stays on top.
void panelFrame(cairo_t* cr, const Panel& p, const std::string& title) {
    setColour(cr, kPanel);
    cairo_rectangle(cr, p.x, p.y, p.w, p.h);
    cairo_fill(cr);
    setColour(cr, kText);
    text(cr, p.x, p.y - 10, title, 15, 0.0, 1.0, true);
}

void panelBorder(cairo_t* cr, const Panel& p) {
    setColour(cr, kAxis);
    cairo_set_line_width(cr, 1.0);
    // The half-pixel offset puts a 1-pixel stroke on pixel centres, so the line is crisp rather
    // than spread over two rows.
    cairo_rectangle(cr, p.x + 0.5, p.y + 0.5, p.w - 1, p.h - 1);
    cairo_stroke(cr);
}

// A tick step of 1, 2 or 5 times a power of ten giving about `count` ticks.
double niceStep(double span, int count) {
    // Example: span 3.2 s and count 10 give raw 0.32 and p 0.1, and the first multiple at or above
    // 0.32 is 5 × 0.1 = 0.5.
    const double raw = span / count;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10.0 * p;
}

std::string number(double v, double step) {
    char buf[32];
    // Just enough decimals for the step: step 0.5 gives ceil(0.301) = 1 and step 0.02 gives 2. The
    // epsilon keeps an exact power such as 0.1 from rounding up to 2 decimals. Values within a
    // millionth of a step of zero print as 0, avoiding "-0.0".
    const int decimals = step >= 1.0 ? 0 : int(std::ceil(-std::log10(step) - 1e-9));
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v) < step * 1e-6 ? 0.0 : v);
    return buf;
}

void timeAxis(cairo_t* cr, const Panel& p, double duration, bool labels) {
    const double step = niceStep(duration, 10);
    cairo_set_line_width(cr, 1.0);
    // The tolerance of a millionth of a step keeps the last tick at t = duration despite
    // floating-point error accumulated in t.
    for (double t = 0.0; t <= duration + step * 1e-6; t += step) {
        const double x = std::round(p.px(t, 0.0, duration)) + 0.5;
        setColour(cr, kGrid);
        cairo_move_to(cr, x, p.y);
        cairo_line_to(cr, x, p.y + p.h);
        cairo_stroke(cr);
        if (labels) {
            setColour(cr, kText);
            text(cr, x, p.y + p.h + 7, number(t, step), 12, 0.5, 0.0);
        }
    }
    if (labels) text(cr, p.x + p.w / 2, p.y + p.h + 26, "time (s)", 13, 0.5, 0.0);
}

// Draws one vertical min/max line per pixel column. Column c covers samples from c/columns·n to
// (c+1)/columns·n, at least one sample, so long signals shrink to their envelope and short ones
// repeat samples across columns. Values are clamped to ±scale so peaks stay inside the panel, and
// all columns go into a single path with one stroke.
void drawWaveform(cairo_t* cr, const Panel& p, const float* x, size_t n, double duration,
                  double scale, Rgb colour, const std::string& label) {
    const int columns = int(p.w);
    setColour(cr, kGrid);
    cairo_move_to(cr, p.x, std::round(p.y + p.h / 2) + 0.5);
    cairo_line_to(cr, p.x + p.w, std::round(p.y + p.h / 2) + 0.5);
    cairo_stroke(cr);
    setColour(cr, colour);
    cairo_set_line_width(cr, 1.0);
    const double frames = duration > 0.0 ? double(n) : 1.0;
    for (int c = 0; c < columns; ++c) {
        const size_t a = size_t(double(c) / columns * frames);
        const size_t b = std::max(a + 1, size_t(double(c + 1) / columns * frames));
        if (a >= n) break;
        float lo = x[a], hi = x[a];
        for (size_t i = a; i < b && i < n; ++i) {
            lo = std::min(lo, x[i]);
            hi = std::max(hi, x[i]);
        }
        const double y0 = p.py(std::clamp(double(hi), -scale, scale), -scale, scale);
        const double y1 = p.py(std::clamp(double(lo), -scale, scale), -scale, scale);
        cairo_move_to(cr, p.x + c + 0.5, y0);
        // Each line is at least one pixel tall, so a silent stretch still shows as a trace on the
        // centre line.
        cairo_line_to(cr, p.x + c + 0.5, std::max(y1, y0 + 1.0));
    }
    cairo_stroke(cr);
    setColour(cr, colour);
    text(cr, p.x + 8, p.y + 6, label, 13, 0.0, 0.0, true);
}

// Perceptually even dark-to-bright colours for the spectrogram (black, purple, red, yellow,
// pale yellow).
Rgb heat(double v) {
    static const Rgb stops[] = {{0.00, 0.00, 0.02}, {0.25, 0.04, 0.42}, {0.62, 0.14, 0.42},
                                {0.92, 0.40, 0.13}, {0.99, 0.80, 0.25}, {0.99, 1.00, 0.75}};
    constexpr int kStops = int(sizeof stops / sizeof stops[0]);
    // v is clamped to 0..1 and spread over the five segments between the six stops. i is capped at
    // the last segment, so v = 1 gives segment 4 with f = 1, exactly the last stop. Example: v =
    // 0.5 becomes 2.5, so i = 2 and f = 0.5, halfway between the third and fourth stops.
    v = std::clamp(v, 0.0, 1.0) * (kStops - 1);
    const int i = std::min(int(v), kStops - 2);
    const double f = v - i;
    return {stops[i].r + (stops[i + 1].r - stops[i].r) * f,
            stops[i].g + (stops[i + 1].g - stops[i].g) * f,
            stops[i].b + (stops[i + 1].b - stops[i].b) * f};
}

// Frequencies of 1000 and up print in thousands with %g, so 2000 reads "2k" and 20000 "20k"; lower
// ones print plainly, such as "500".
std::string frequencyLabel(double f) {
    char buf[16];
    if (f >= 1000.0)
        std::snprintf(buf, sizeof buf, "%gk", f / 1000.0);
    else
        std::snprintf(buf, sizeof buf, "%g", f);
    return buf;
}

// Legend text for one channel: the RT60 in seconds with the fit method and the dB span it was
// fitted over, or a note when the fit is not valid.
std::string rt60Label(const char* channel, const DecayFit& f) {
    char buf[96];
    if (!f.valid)
        std::snprintf(buf, sizeof buf, "%s: RT60 not measurable", channel);
    else
        std::snprintf(buf, sizeof buf, "%s: RT60 %.2f s (%s, fitted %g to %g dB)", channel, f.rt60,
                      f.method, f.fromDb, f.toDb);
    return buf;
}

// cairo's PNG stream callback; closure points at the descriptor. write may take fewer bytes than
// asked, so it loops until all are written. Any failed or zero-byte write reports a write error,
// which makes cairo stop the stream.
cairo_status_t writeToFd(void* closure, const unsigned char* data, unsigned int length) {
    const int fd = *static_cast<int*>(closure);
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
        data += n;
        length -= unsigned(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// left and right must each hold frames samples. Returns false only when the PNG cannot be written,
// and error then names the cairo status. The descriptor is left open.
bool writeResponsePlot(int fd, const float* left, const float* right, size_t frames,
                       const ResponseAnalysis& a, const PlotText& info, std::string& error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    setColour(cr, kBackground);
    cairo_paint(cr);

    // Floored at a millisecond so that an empty render still gives the axes a non-zero span to
    // divide.
    const double duration = std::max(double(frames) / a.sampleRate, 1e-3);
    const double plotW = kWidth - kLeft - kRight;

    // Title.
    setColour(cr, kText);
    text(cr, kLeft, 22, info.title, 22, 0.0, 0.0, true);
    setColour(cr, kAxis);
    text(cr, kLeft, 54, info.subtitle, 14, 0.0, 0.0);

    // 1. Waveform, left above right, on a common scale.
    const double peak = std::max({a.channels[0].levels.peak, a.channels[1].levels.peak, 1e-9});
    const double scale = peak * 1.05;
    Panel wave{kLeft, 110, plotW, 230};
    panelFrame(cr, wave, "Waveform");
    Panel waveL{wave.x, wave.y, wave.w, wave.h / 2};
    Panel waveR{wave.x, wave.y + wave.h / 2, wave.w, wave.h / 2};
    // Grid lines only; the time labels appear under the decay and spectrogram panels.
    timeAxis(cr, wave, duration, false);
    char peakText[64];
    std::snprintf(peakText, sizeof peakText, "%.1f dBFS peak", toDb(peak));
    drawWaveform(cr, waveL, left, frames, duration, scale, kLeftColour, "L");
    drawWaveform(cr, waveR, right, frames, duration, scale, kRightColour, "R");
    setColour(cr, kAxis);
    text(cr, wave.x + wave.w - 8, wave.y + 6, peakText, 12, 1.0, 0.0);
    // The divider line between the left and right halves.
    cairo_move_to(cr, wave.x, std::round(wave.y + wave.h / 2) + 0.5);
    cairo_line_to(cr, wave.x + wave.w, std::round(wave.y + wave.h / 2) + 0.5);
    cairo_stroke(cr);
    text(cr, wave.x - 10, waveL.y + waveL.h / 2, "L", 12, 1.0, 0.5);
    text(cr, wave.x - 10, waveR.y + waveR.h / 2, "R", 12, 1.0, 0.5);
    panelBorder(cr, wave);

    // 2. Energy decay curves and their fitted lines.
    Panel edc{kLeft, 390, plotW, 300};
    panelFrame(cr, edc, "Energy decay (Schroeder integral) with the fitted RT60 lines");
    const double dbTop = 0.0, dbBottom = -80.0;
    // Seconds at which the free decay begins. The decay curves and fitted lines are indexed from
    // that point, so they are shifted right by this offset to sit on the full-signal time axis.
    const double decayOffset = double(a.decayStart) / a.sampleRate;
    cairo_set_line_width(cr, 1.0);
    for (double db = dbTop; db >= dbBottom; db -= 10.0) {
        const double y = std::round(edc.py(db, dbBottom, dbTop)) + 0.5;
        setColour(cr, kGrid);
        cairo_move_to(cr, edc.x, y);
        cairo_line_to(cr, edc.x + edc.w, y);
        cairo_stroke(cr);
        setColour(cr, kText);
        text(cr, edc.x - 8, y, number(db, 10.0), 12, 1.0, 0.5);
    }
    timeAxis(cr, edc, duration, true);
    setColour(cr, kText);
    verticalText(cr, edc.x - 52, edc.y + edc.h / 2, "level (dB)", 13);
    cairo_save(cr);
    cairo_rectangle(cr, edc.x, edc.y, edc.w, edc.h);
    // Clipping to the panel keeps the shading and the dashed fit lines, which can reach past
    // either end of the time axis, inside the frame until the restore below.
    cairo_clip(cr);
    // The evaluation range -5 .. -35 dB, shaded.
    setColour(cr, {0.93, 0.95, 0.98});
    cairo_rectangle(cr, edc.x, edc.py(-5.0, dbBottom, dbTop), edc.w,
                    edc.py(-35.0, dbBottom, dbTop) - edc.py(-5.0, dbBottom, dbTop));
    cairo_fill(cr);
    const Rgb colours[2] = {kLeftColour, kRightColour};
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& curve = a.channels[c].edcDb;
        setColour(cr, colours[c]);
        cairo_set_line_width(cr, 2.0);
        const size_t n = curve.size();
        const int columns = int(edc.w);
        bool started = false;
        // Samples the curve once per pixel column. Column x maps to time since the decay start,
        // and columns before it are skipped. The line ends at the curve's end or at its first
        // non-finite value, such as -inf dB. Values are floored 5 dB below the axis, so the curve
        // leaves through the clipped bottom edge instead of going to an infinite coordinate.
        for (int x = 0; x <= columns; ++x) {
            const double t = double(x) / columns * duration - decayOffset;
            if (t < 0.0) continue;
            const size_t i = size_t(t * a.sampleRate);
            if (i >= n || !std::isfinite(curve[i])) break;
            const double y = edc.py(std::max(double(curve[i]), dbBottom - 5), dbBottom, dbTop);
            if (!started)
                cairo_move_to(cr, edc.x + x, y);
            else
                cairo_line_to(cr, edc.x + x, y);
            started = true;
        }
        cairo_stroke(cr);
        const DecayFit& f = a.channels[c].decay;
        if (f.valid) {
            // The fitted line from 0 dB down to -60 dB, dashed.
            const double t0 = decayOffset + (0.0 - f.intercept) / f.slope;
            const double t1 = decayOffset + (-60.0 - f.intercept) / f.slope;
            const double dashes[] = {8.0, 5.0};
            cairo_set_dash(cr, dashes, 2, 0.0);
            cairo_set_line_width(cr, 1.5);
            setColour(cr, colours[c], 0.9);
            cairo_move_to(cr, edc.px(t0, 0.0, duration), edc.py(0.0, dbBottom, dbTop));
            cairo_line_to(cr, edc.px(t1, 0.0, duration), edc.py(-60.0, dbBottom, dbTop));
            cairo_stroke(cr);
            // Clears the dash pattern so that later strokes are solid again.
            cairo_set_dash(cr, nullptr, 0, 0.0);
        }
    }
    cairo_restore(cr);
    // Legend.
    for (int c = 0; c < 2; ++c) {
        // Bottom left: the curves start at 0 dB when the decay begins and fall to the right,
        // so that corner stays free.
        const double y = edc.y + edc.h - 48 + 22 * c;
        const double x = edc.x + 16;
        setColour(cr, kPanel, 0.85);
        // A translucent white backing, 400 pixels wide, keeps the legend readable over grid lines
        // and curves.
        cairo_rectangle(cr, x - 8, y - 9, 400, 20);
        cairo_fill(cr);
        setColour(cr, colours[c]);
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + 26, y);
        cairo_stroke(cr);
        setColour(cr, kText);
        text(cr, x + 34, y, rt60Label(c == 0 ? "Left" : "Right", a.channels[c].decay), 13, 0.0,
             0.5);
    }
    panelBorder(cr, edc);

    // 3. Spectrogram of the mid signal, on a logarithmic frequency axis.
    Panel spec{kLeft, 760, plotW, 300};
    panelFrame(cr, spec, "Spectrogram (L+R)/2");
    // The spectrogram uses the average of the two channels.
    std::vector<float> mid(frames);
    for (size_t i = 0; i < frames; ++i)
        mid[i] = 0.5f * (left[i] + right[i]);
    // The longer FFT above 60 kHz keeps the hertz per bin close to those of 2048 points at 44.1 or
    // 48 kHz.
    const int fftSize = a.sampleRate > 60000.0 ? 4096 : 2048;
    const int columns = int(spec.w);
    const Spectrogram sg = computeSpectrogram(mid.data(), frames, a.sampleRate, columns, fftSize);
    // The loudest cell sets the top of the colour scale; anything more than range dB below it maps
    // to the darkest colour.
    float top = -200.0f;
    for (float v : sg.db)
        top = std::max(top, v);
    const double range = 100.0; // dB shown below the loudest cell
    const double fLow = 20.0, fHigh = a.sampleRate / 2.0;
    const int rows = int(spec.h);
    // A separate image with one pixel per column and row, filled directly in cairo's RGB24 layout.
    // cairo requires the flush before touching the pixel data and the mark_dirty call afterwards.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns, rows);
    cairo_surface_flush(image);
    unsigned char* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < rows; ++y) {
        // Row y maps to a frequency on a log scale, from fLow on the bottom row to fHigh on the
        // top. At 44100 Hz with 300 rows, row 150 gets 20 · 1102.5^(149/299), about 656 Hz.
        const double f = fLow * std::pow(fHigh / fLow, double(rows - 1 - y) / (rows - 1));
        const double binPos = f * sg.fftSize / a.sampleRate;
        // binPos is the fractional FFT bin of f, and the two neighbouring bins are blended
        // linearly; b0 is capped at bins - 2 so that b0 + 1 never passes bins - 1.
        const int b0 = std::min(int(binPos), sg.bins - 2);
        const double frac = binPos - b0;
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(stride));
        for (int x = 0; x < columns; ++x) {
            const double v = sg.at(x, b0) * (1.0 - frac) + sg.at(x, b0 + 1) * frac;
            const Rgb c = heat((v - (top - range)) / range);
            // Packs the colour as 0x00RRGGBB in one 32-bit word, the layout cairo's RGB24 uses in
            // native byte order.
            row[x] = (uint32_t(c.r * 255.0) << 16) | (uint32_t(c.g * 255.0) << 8) |
                     uint32_t(c.b * 255.0);
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_set_source_surface(cr, image, spec.x, spec.y);
    cairo_paint(cr);
    cairo_surface_destroy(image);
    // Frequency ticks.
    for (double f : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0}) {
        if (f > fHigh) break;
        // The same log mapping as the image rows, so each tick lines up with its frequency; the
        // break above drops ticks past the Nyquist frequency.
        const double y = spec.y + spec.h - std::log(f / fLow) / std::log(fHigh / fLow) * spec.h;
        setColour(cr, {1.0, 1.0, 1.0}, 0.25);
        cairo_move_to(cr, spec.x, std::round(y) + 0.5);
        cairo_line_to(cr, spec.x + spec.w, std::round(y) + 0.5);
        cairo_stroke(cr);
        setColour(cr, kText);
        text(cr, spec.x - 8, y, frequencyLabel(f), 12, 1.0, 0.5);
    }
    timeAxis(cr, Panel{spec.x, spec.y, spec.w, spec.h}, duration, true);
    // The time grid lines drawn by timeAxis fall on the image; redraw them faintly.
    setColour(cr, kText);
    verticalText(cr, spec.x - 52, spec.y + spec.h / 2, "frequency (Hz)", 13);
    panelBorder(cr, spec);
    // Colour bar.
    const double barX = spec.x + spec.w + 24, barW = 16;
    for (int y = 0; y < int(spec.h); ++y) {
        // The top of the bar is the brightest colour (the loudest cell) and the bottom the
        // darkest, matching the labels from 0 down to -100 dB.
        const Rgb c = heat(1.0 - double(y) / (spec.h - 1));
        setColour(cr, c);
        cairo_rectangle(cr, barX, spec.y + y, barW, 1);
        cairo_fill(cr);
    }
    setColour(cr, kAxis);
    cairo_rectangle(cr, barX + 0.5, spec.y + 0.5, barW - 1, spec.h - 1);
    cairo_stroke(cr);
    setColour(cr, kText);
    for (int db = 0; db >= -int(range); db -= 20) {
        // Labels count down from the loudest cell: 0 at the top, -20 one fifth of the way down,
        // and -100 at the bottom.
        const double y = spec.y + (-db) / range * spec.h;
        text(cr, barX + barW + 6, y, std::to_string(db), 12, 0.0, 0.5);
    }
    text(cr, barX + barW / 2, spec.y - 10, "dB", 12, 0.5, 1.0);

    // Where the input stopped and the free decay that the RT60 describes began.
    if (a.decayStart > 0) {
        // One dashed vertical line at the decay start runs through all three panels. It is drawn
        // white over the dark spectrogram and in the text colour elsewhere.
        const double x = std::round(wave.px(decayOffset, 0.0, duration)) + 0.5;
        const double dashes[] = {4.0, 4.0};
        cairo_set_dash(cr, dashes, 2, 0.0);
        cairo_set_line_width(cr, 1.0);
        for (const Panel* p : {&wave, &edc, &spec}) {
            setColour(cr, p == &spec ? Rgb{1.0, 1.0, 1.0} : kText, 0.7);
            cairo_move_to(cr, x, p->y);
            cairo_line_to(cr, x, p->y + p->h);
            cairo_stroke(cr);
        }
        cairo_set_dash(cr, nullptr, 0, 0.0);
        setColour(cr, kText);
        text(cr, x - 6, edc.y + 8, "input stops", 12, 1.0, 0.0);
    }

    // The context goes first; the surface keeps the finished image until it has been encoded.
    cairo_destroy(cr);
    int target = fd;
    // writeToFd receives a pointer to this copy of the descriptor as its closure.
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToFd, &target);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot write the PNG: ") + cairo_status_to_string(status);
        return false;
    }
    return true;
}

} // namespace k27::analysis
