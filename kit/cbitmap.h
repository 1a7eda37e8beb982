// CBitmap: a picture loaded by numeric resource id from the embedded PNGs.
//
// A resource may also carry the same picture drawn at twice the size (for
// dense screens); it is decoded the first time a context above scale 1 draws
// the bitmap. Sizes are always those of the normal picture.
//
// Pure white (255, 255, 255) is the transparent colour when a bitmap is drawn
// with transparency. A bitmap whose resource is missing or not a valid PNG is
// not loaded (isLoaded() false, size 0 x 0): the control that needed it is
// left uncreated by the editor.
//
// Bitmaps are reference counted: the creator holds one reference, every view
// that keeps the bitmap remembers it, and forget() releases a reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/creferencecounter.h"
#include "kit/ctypes.h"

typedef struct _cairo_surface cairo_surface_t;

class CBitmap : public CReferenceCounter {
  public:
    explicit CBitmap(int32_t resourceId);
    // From PNG bytes (for tests and tools).
    CBitmap(const unsigned char* png, size_t size);
    // Takes a reference on an RGB24 or ARGB32 image surface.
    explicit CBitmap(cairo_surface_t* image);
    ~CBitmap() override;

    bool isLoaded() const { return opaque != nullptr; }
    int32_t getResourceId() const { return resourceId; }
    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }

    // Draws the part starting at offset into rect (its size taken from rect).
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint());
    void drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint());

    // The two cairo images: as loaded, and with white made fully transparent.
    cairo_surface_t* getSurface() const { return opaque; }
    cairo_surface_t* getTransparentSurface() const { return keyed; }
    // The double-size picture: whether there is one, and its two forms (null
    // when there is none). UI thread.
    bool hasDoubleSize() const;
    cairo_surface_t* getSurface2x();
    cairo_surface_t* getTransparentSurface2x();

  private:
    struct Forms {
        cairo_surface_t* opaque = nullptr;
        cairo_surface_t* keyed = nullptr;
    };
    static Forms makeForms(cairo_surface_t* image);
    void adopt(cairo_surface_t* image);
    void loadDoubleSize();

    int32_t resourceId = 0;
    CCoord width = 0, height = 0;
    cairo_surface_t* opaque = nullptr;
    cairo_surface_t* keyed = nullptr;
    bool doubleTried = false;
    Forms doubleSize;
};
