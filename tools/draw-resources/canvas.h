// Small drawing helpers over cairo shared by the bitmap painters: colours,
// text in the panel's typeface, and the "transparent white" rules of the kit.
#pragma once

#include <cairo.h>

#include <functional>
#include <string>

namespace k27::art {

struct Rgb {
    double r, g, b; // 0..255
};

Rgb mix(Rgb a, Rgb b, double t); // t = 0 gives a, 1 gives b
Rgb shade(Rgb c, double factor); // < 1 darker, > 1 lighter

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);

// The typeface of every caption: Liberation Sans, metric-compatible with the
// Arial of the kit's font ids. The options are set here, not taken from the
// machine's font settings, so every machine draws the same pixels: grey
// anti-aliasing, slight (vertical-only) hinting for crisp small captions, and
// unhinted advances so word widths stay as designed.
enum class Weight { Regular, Bold };
void useFont(cairo_t* cr, double pixels, Weight weight);

// Text width by advance, so centred words of different lengths line up
// by their visual middle.
double textWidth(cairo_t* cr, const std::string& text, double tracking = 0.0);
// Draws text with its baseline at y; x is the left edge, the centre or the right
// edge. `tracking` adds space between letters (for small capitals).
void textLeft(cairo_t* cr, double x, double y, const std::string& text, double tracking = 0.0);
void textCentre(cairo_t* cr, double cx, double y, const std::string& text, double tracking = 0.0);
void textRight(cairo_t* cr, double x, double y, const std::string& text, double tracking = 0.0);

// A 24-bit image (cairo RGB24) owned by this object, of width x height
// logical pixels drawn at `scale` image pixels each (1, or 2 for the
// double-size set that dense screens use).
class Image {
  public:
    Image(int width, int height, int scale = 1);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Logical size: what the editor lays out.
    int width() const { return width_; }
    int height() const { return height_; }
    int scale() const { return scale_; }
    cairo_surface_t* surface() const { return surface_; }
    // A cairo context on the image that draws in logical pixels (the caller
    // destroys it): shapes and text come out at the image's resolution.
    cairo_t* context() const;
    // Image pixels (0..width*scale-1, 0..height*scale-1).
    Rgb pixel(int x, int y) const;
    void setPixel(int x, int y, Rgb c);
    // Opaque pictures must not hold pure white by accident: the kit would
    // punch a hole there. Pure white pixels become (254, 254, 254).
    void avoidPureWhite();
    bool writePng(const std::string& path) const;

  private:
    int width_, height_, scale_;
    cairo_surface_t* surface_;
};

// Paints a shape for a bitmap drawn with transparency, into logical rows
// top..top+height of `out` (one frame of a strip). `paint` draws the shape onto
// a transparent canvas in logical pixels (cairo origin = the frame's top-left
// corner). Pixels the shape does not touch become pure white (transparent in
// the kit); partly covered edge pixels are blended with `under`(x, y), the
// colour that the frame will sit on at that image pixel (counted from the
// frame's top-left corner, at the image's scale), so no light fringe shows. No
// covered pixel ends up pure white. A bitmap the kit draws opaque (`opaque`)
// takes `under` instead of white where the shape does not reach, so the panel
// shows through its corners at every scale.
void paintOverlay(Image& out, int top, int height, const std::function<void(cairo_t*)>& paint,
                  const std::function<Rgb(int x, int y)>& under, bool opaque = false);

} // namespace k27::art
