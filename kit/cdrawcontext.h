// CDrawContext: drawing primitives of the kit over a cairo context.
//
// Every view draws through one of these. Fills cover whole pixels; lines are
// one pixel wide by default and drawn without anti-aliasing so that a frame
// line lands on exactly the pixels its rectangle names. Text uses the kit's
// font ids (Liberation Sans at fontSizeOf(id) pixels) with fixed font options,
// so an offscreen picture equals the one shown in an X window.
#pragma once

#include "kit/ctypes.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

class CBitmap;

class CDrawContext {
  public:
    // Draws into `surface` (an image surface of the frame's size). The context
    // keeps a reference on the surface for its life.
    explicit CDrawContext(cairo_surface_t* surface);
    ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    cairo_t* getCairo() const { return cr; }
    cairo_surface_t* getSurface() const { return surface; }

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

  private:
    void applyColour(const CColor& c);
    void orRect(const CRect& r, const CColor& c); // exact bitwise OR into the image pixels

    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    CRect surfaceRect;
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
