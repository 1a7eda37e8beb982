// CDrawContext: drawing primitives of the kit over a cairo context.
//
// Every view draws through one of these, in the frame's coordinates (its
// logical pixels). A context may draw at a scale (1.5 or 2 on dense screens):
// the cairo context then carries that scale, so text and lines are drawn as
// vectors at the screen's resolution, and rectangles are snapped to whole
// screen pixels (a logical edge x lands on the screen pixel edge round(x *
// scale)), so neighbouring fills tile without seams or blurred edges. At
// scale 1 fills cover whole pixels; lines are one pixel wide by default and
// drawn without anti-aliasing so that a frame line lands on exactly the
// pixels its rectangle names. Text uses the kit's font ids (Liberation Sans
// at fontSizeOf(id) logical pixels) with fixed font options, so an offscreen
// picture equals the one shown in an X window.
//
// Bitmaps carry a second picture at twice their size when their resource has
// one (CBitmap); above scale 1 that one is drawn, scaled by scale / 2, so a
// 2x screen shows every bitmap pixel for pixel.
#pragma once

#include "kit/ctypes.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class CBitmap;

class CDrawContext {
  public:
    // Draws into `surface` (an image surface of the frame's size times
    // `scale`). The context keeps a reference on the surface for its life.
    explicit CDrawContext(cairo_surface_t* surface, double scale = 1.0);
    ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    cairo_t* getCairo() const { return cr; }
    cairo_surface_t* getSurface() const { return surface; }
    // Screen pixels per logical pixel.
    double getScale() const { return scale; }

    // ---- state ----
    void setFrameColor(const CColor& c) { frameColor = c; }
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(const CColor& c) { fillColor = c; }
    CColor getFillColor() const { return fillColor; }
    void setFontColor(const CColor& c) { fontColor = c; }
    CColor getFontColor() const { return fontColor; }
    void setLineWidth(CCoord width) { lineWidth = width < 1 ? 1 : width; }
    CCoord getLineWidth() const { return lineWidth; }
    void setDrawMode(CDrawMode mode) { drawMode = mode; }
    CDrawMode getDrawMode() const { return drawMode; }
    // Font id (CFont); size 0 takes the id's own size in pixels.
    void setFont(int32_t fontId, int32_t size = 0);
    int32_t getFont() const { return fontId; }
    int32_t getFontSize() const { return fontSize; }

    // Clipping: everything drawn afterwards stays inside the rectangle (and
    // the surface). resetClipRect clips to the whole surface again.
    void setClipRect(const CRect& clip);
    CRect getClipRect() const { return clipRect; }
    void resetClipRect();

    // ---- drawing ----
    void fillRect(const CRect& r);  // fill colour, pixels left..right-1, top..bottom-1
    void frameRect(const CRect& r); // frame colour, the outermost pixel ring of r (line width 1)
    void moveTo(const CPoint& p) { penPosition = p; }
    void lineTo(const CPoint& p); // frame colour, from the pen to p, both end pixels included
    CPoint getPenPosition() const { return penPosition; }

    // Text in the current font and font colour, aligned inside r horizontally
    // and centred vertically. opaque first fills r with the fill colour.
    void drawString(const char* text, const CRect& r, bool opaque = false,
                    CHoriTxtAlign align = kCenterText);
    CCoord getStringWidth(const char* text);

    // Bitmaps: the part of `bitmap` starting at `offset` is copied into dest.
    // The transparent form leaves pure white pixels of the bitmap undrawn.
    void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset = CPoint(),
                    bool transparent = false);

    // The screen pixels a logical rectangle covers (edges rounded).
    CRect toDevice(const CRect& r) const;

  private:
    void applyColour(const CColor& c);
    double snap(double logical) const;    // the nearest screen pixel edge, in logical units
    void fillDevice(const CRect& device); // fill colour source already set; screen pixels
    void orRect(const CRect& device, const CColor& c);    // exact bitwise OR into screen pixels
    void paintRect(const CRect& device, const CColor& c); // copy or OR by the draw mode

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    double scale = 1.0;
    CRect surfaceRect; // logical
    CRect imageRect;   // screen pixels: the whole image
    CRect deviceClip;  // screen pixels
    CRect clipRect;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kBlackCColor;
    CCoord lineWidth = 1;
    CDrawMode drawMode = kCopyMode;
    int32_t fontId = kSystemFont;
    int32_t fontSize = 12;
    CPoint penPosition;
};
