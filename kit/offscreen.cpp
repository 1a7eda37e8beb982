/*
 * Drives a CFrame with no window behind it. The mouse, wheel and key helpers each turn coordinates
 * or key values into one call of the frame's own handler, and click and drag chain those calls in
 * press, move, release order. The pixel and PNG helpers first redraw what is dirty, then read the
 * frame's cairo image. The pop-up and file-dialog helpers act on whatever the frame has open,
 * answering false or empty when nothing is.
 */
#include "kit/offscreen.h"

#include <cairo.h>

#include "kit/file_dialog.h"
#include "kit/popup_menu.h"

namespace k27::kit::offscreen {

CMouseEventResult mouseDown(CFrame* frame, CCoord x, CCoord y, int32_t buttons) {
    CPoint p(x, y);
    return frame->onMouseDown(p, buttons);
}

CMouseEventResult mouseMoved(CFrame* frame, CCoord x, CCoord y, int32_t buttons) {
    CPoint p(x, y);
    return frame->onMouseMoved(p, buttons);
}

CMouseEventResult mouseUp(CFrame* frame, CCoord x, CCoord y, int32_t buttons) {
    CPoint p(x, y);
    return frame->onMouseUp(p, buttons);
}

void click(CFrame* frame, CCoord x, CCoord y, int32_t buttons) {
    mouseDown(frame, x, y, buttons);
    mouseUp(frame, x, y, buttons);
}

void drag(CFrame* frame, CPoint from, CPoint to, int32_t buttons, int32_t steps) {
    // A steps value below 1 becomes 1, so the division below never divides by zero and at least
    // one move is sent.
    if (steps < 1) steps = 1;
    mouseDown(frame, from.h, from.v, buttons);
    // Move i lands at from + (to - from) * i / steps. From (0,0) to (40,20) in 4 steps this gives
    // (10,5), (20,10), (30,15), (40,20), so the last move is exactly at `to`.
    for (int32_t i = 1; i <= steps; ++i)
        mouseMoved(frame, from.h + (to.h - from.h) * i / steps,
                   from.v + (to.v - from.v) * i / steps, buttons);
    mouseUp(frame, to.h, to.v, buttons);
}

bool wheel(CFrame* frame, CCoord x, CCoord y, float distance, int32_t buttons) {
    return frame->onWheel(CPoint(x, y), distance, buttons);
}

int32_t key(CFrame* frame, const CKeyCode& code) {
    return frame->onKeyDown(code);
}

int32_t pressKey(CFrame* frame, CVirtualKey virt, int32_t modifiers) {
    CKeyCode code;
    code.virt = virt;
    code.modifiers = modifiers;
    return frame->onKeyDown(code);
}

void typeText(CFrame* frame, const char* text) {
    // A null text sends nothing. Each byte is its own key-down with only `character` set.
    for (const char* p = text; p && *p; ++p) {
        CKeyCode code;
        code.character = static_cast<unsigned char>(*p);
        frame->onKeyDown(code);
    }
}

uint32_t pixel(CFrame* frame, CCoord x, CCoord y) {
    frame->updateDirty();
    return pixel(frame->getSurface(), x, y);
}

uint32_t pixel(cairo_surface_t* s, CCoord x, CCoord y) {
    if (!s || x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) ||
        y >= cairo_image_surface_get_height(s))
        return 0;
    // Flushing makes cairo's pending drawing visible in the raw data before it is read.
    cairo_surface_flush(s);
    const unsigned char* row =
        cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    // Each row holds one 32-bit value per pixel, and masking off the top byte leaves 0xRRGGBB.
    return reinterpret_cast<const uint32_t*>(row)[x] & 0x00FFFFFFu;
}

bool savePng(CFrame* frame, const char* path) {
    frame->updateDirty();
    cairo_surface_t* s = frame->getSurface();
    return s && cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
}

bool popupOpen(CFrame* frame) {
    return frame->getPopup() != nullptr;
}

CRect popupEntryRect(CFrame* frame, int32_t index) {
    return frame->getPopup() ? frame->getPopup()->entryRect(index) : CRect();
}

bool choosePopupEntry(CFrame* frame, int32_t index) {
    PopupMenu* popup = frame->getPopup();
    if (!popup) return false;
    const CRect r = popup->entryRect(index);
    if (r.isEmpty()) return false;
    const CPoint centre(r.left + r.width() / 2, r.top + r.height() / 2);
    // The click is sent only when the entry's centre maps back to the same index.
    if (popup->entryAt(centre) != index) return false;
    click(frame, centre.h, centre.v);
    return true;
}

bool savePopupPng(CFrame* frame, const char* path) {
    PopupMenu* popup = frame->getPopup();
    return popup && cairo_surface_write_to_png(popup->getSurface(), path) == CAIRO_STATUS_SUCCESS;
}

bool saveFileDialogPng(CFrame* frame, const char* path) {
    FileDialog* dialog = frame->getFileDialog();
    return dialog && cairo_surface_write_to_png(dialog->getSurface(), path) == CAIRO_STATUS_SUCCESS;
}

} // namespace k27::kit::offscreen
