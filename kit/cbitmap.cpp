/*
 * Decodes embedded or supplied PNG bytes with cairo into two cached forms per bitmap: an opaque
 * RGB24 surface, and an ARGB32 copy in which pure white is transparent. The draw methods hand
 * these to CDrawContext::drawBitmap. Each constructor goes through adopt, which sets the size and
 * surfaces only when makeForms succeeds, so a failed load leaves the bitmap empty at 0 x 0. A
 * double-size resource is decoded lazily at most once and kept only when it is exactly twice the
 * normal size.
 */
#include "kit/cbitmap.h"

#include <cairo.h>

#include <cstring>

#include "common/debug_trace.h"
#include "kit/cdrawcontext.h"
#include "resources/resources.h"

namespace {

// Cursor over an in-memory PNG for cairo's stream reader; position never passes size.
struct PngReader {
    const unsigned char* data;
    size_t size;
    size_t position;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    // Comparing the remaining bytes rather than position + length cannot overflow; a short read
    // makes cairo fail the whole decode.
    if (reader->size - reader->position < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

// Null when the bytes are not a PNG cairo can read.
cairo_surface_t* decodePng(const unsigned char* png, size_t size) {
    if (!png || size == 0) return nullptr;
    PngReader reader{png, size, 0};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(readPng, &reader);
    // On failure cairo returns an error surface rather than null, so it still has to be destroyed.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    return image;
}

} // namespace

CBitmap::CBitmap(int32_t id) : resourceId(id) {
    const k27::Resource* resource = k27::findResource(id);
    cairo_surface_t* image = resource ? decodePng(resource->png, resource->size) : nullptr;
    if (!image) {
        debugTrace("CBitmap: resource missing or not a PNG", id);
        return;
    }
    // adopt builds new surfaces from the image, so the decoded one is released straight after.
    adopt(image);
    cairo_surface_destroy(image);
}

CBitmap::CBitmap(const unsigned char* png, size_t size) {
    cairo_surface_t* image = decodePng(png, size);
    if (!image) return;
    adopt(image);
    cairo_surface_destroy(image);
}

CBitmap::CBitmap(cairo_surface_t* image) {
    if (image && cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
        cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE)
        adopt(image);
}

CBitmap::~CBitmap() {
    for (cairo_surface_t* s : {opaque, keyed, doubleSize.opaque, doubleSize.keyed})
        if (s) cairo_surface_destroy(s);
}

void CBitmap::adopt(cairo_surface_t* image) {
    const Forms forms = makeForms(image);
    if (!forms.opaque) return;
    width = cairo_image_surface_get_width(image);
    height = cairo_image_surface_get_height(image);
    opaque = forms.opaque;
    keyed = forms.keyed;
}

bool CBitmap::hasDoubleSize() const {
    // Before the first load this only says whether a resource exists; afterwards it says whether
    // one decoded at the right size. A true answer can therefore still be followed by null
    // surfaces.
    if (doubleTried) return doubleSize.opaque != nullptr;
    return resourceId != 0 && k27::findResource(resourceId, 2) != nullptr;
}

void CBitmap::loadDoubleSize() {
    if (doubleTried) return;
    // Set first so that a missing or wrongly sized picture is not retried on every draw.
    doubleTried = true;
    const k27::Resource* resource = resourceId != 0 ? k27::findResource(resourceId, 2) : nullptr;
    cairo_surface_t* image = resource ? decodePng(resource->png, resource->size) : nullptr;
    if (!image) return;
    // Only a picture of exactly twice the size stands in for this one.
    if (cairo_image_surface_get_width(image) == 2 * width &&
        cairo_image_surface_get_height(image) == 2 * height)
        doubleSize = makeForms(image);
    else
        debugTrace("CBitmap: double-size picture of the wrong size", resourceId);
    cairo_surface_destroy(image);
}

cairo_surface_t* CBitmap::getSurface2x() {
    loadDoubleSize();
    return doubleSize.opaque;
}

cairo_surface_t* CBitmap::getTransparentSurface2x() {
    loadDoubleSize();
    return doubleSize.keyed;
}

// Makes the two forms the kit draws: an opaque RGB24 copy (any alpha of the
// source composed over white) and an ARGB32 copy whose pure white pixels are
// fully transparent. Both null when the image is empty or memory runs out.
CBitmap::Forms CBitmap::makeForms(cairo_surface_t* image) {
    const CCoord width = cairo_image_surface_get_width(image);
    const CCoord height = cairo_image_surface_get_height(image);
    if (width <= 0 || height <= 0) return {};
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(rgb) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(rgb);
        cairo_surface_destroy(argb);
        return {};
    }
    cairo_t* cr = cairo_create(rgb);
    // The white backdrop composes any alpha over white, so a fully transparent source pixel
    // becomes white and then transparent in the keyed form.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(rgb);

    // Cairo needs a flush before pixel data is touched directly and mark_dirty after it has been
    // written.
    cairo_surface_flush(argb);
    const unsigned char* src = cairo_image_surface_get_data(rgb);
    unsigned char* dst = cairo_image_surface_get_data(argb);
    const int srcStride = cairo_image_surface_get_stride(rgb);
    const int dstStride = cairo_image_surface_get_stride(argb);
    for (CCoord y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const uint32_t*>(src + y * srcStride);
        auto* out = reinterpret_cast<uint32_t*>(dst + y * dstStride);
        for (CCoord x = 0; x < width; ++x) {
            const uint32_t rgbBits = in[x] & 0x00FFFFFFu;
            out[x] = rgbBits == 0x00FFFFFFu ? 0u : (0xFF000000u | rgbBits);
        }
    }
    cairo_surface_mark_dirty(argb);
    return {rgb, argb};
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    if (context) context->drawBitmap(this, rect, offset, false);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
    if (context) context->drawBitmap(this, rect, offset, true);
}
