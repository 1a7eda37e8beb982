/*
 * Implements the editor window: a list of views in z-order (last added on top), an offscreen image
 * drawn through a CDrawContext, and a platform window that shows it and feeds events back. idle()
 * drives the frame: it polls the window, tidies a stale pop-up, finishes the file dialog, runs
 * each view's onIdle, then calls updateDirty. Redraw state comes from three sources: the
 * wholeDirty flag, each view's dirty flag, and pendingInvalid areas left by removed or unset
 * views. updateDirty merges these into rectangles that redrawRect paints. Mouse input goes first
 * to an open pop-up, then to the modal view or the view under the pointer, and the view that
 * handled a press becomes mouseView for the moves and the release.
 */
#include "kit/cframe.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "common/debug_trace.h"
#include "kit/cbitmap.h"
#include "kit/cdrawcontext.h"
#include "kit/coptionmenu.h"
#include "kit/platform.h"
#include "kit/popup_menu.h"

namespace k27::kit {

namespace {
// Read by the three-argument constructor; it is atomic, so it may be set from another thread
// before frames open.
std::atomic<PlatformKind> defaultPlatform{PlatformKind::X11};

// The redraw pass running on this thread, if any.
thread_local const CFrame* passFrame = nullptr;
// The area of the running pass in frame coordinates. redrawRect saves and restores it together
// with passFrame, so a nested pass leaves the outer one intact.
thread_local CRect passRect;
} // namespace

void setDefaultPlatform(PlatformKind kind) {
    defaultPlatform.store(kind);
}
PlatformKind getDefaultPlatform() {
    return defaultPlatform.load();
}

// Only a thread inside a redraw pass (the UI thread) looks at the view's
// frame: other threads may mark views dirty while the UI thread adds them.
bool drawPassCovers(const CView* view) {
    // A view counts as covered only when its whole rectangle lies in its own frame's pass rect.
    // Pass (0,0,100,100) covers a view at (10,10,50,50), but not one at (90,90,120,120).
    return passFrame != nullptr && passFrame == view->getFrame() &&
           passRect.contains(view->getViewSize());
}

} // namespace k27::kit

CFrame::CFrame(const CRect& rect, void* systemWindow, CFrameOwner* frameOwner)
    : CView(rect), owner(frameOwner) {
    init(systemWindow, k27::kit::getDefaultPlatform());
}

CFrame::CFrame(const CRect& rect, void* systemWindow, CFrameOwner* frameOwner,
               k27::kit::PlatformKind kind)
    : CView(rect), owner(frameOwner) {
    init(systemWindow, kind);
}

namespace {
// NaN, infinity and values below 1 give 1, and large values are capped: 0.5 → 1, 6 → 4, 1.5 stays
// 1.5.
double sanitizedScale(double s) {
    return std::isfinite(s) && s >= 1.0 ? std::min(s, 4.0) : 1.0;
}
} // namespace

void CFrame::makeImage() {
    // The size is rounded up and is at least one logical pixel. A width of 101 at scale 1.5 gives
    // ceil(151.5) = 152 screen pixels; a width of 0 gives ceil(1.5) = 2.
    const auto w = static_cast<int>(std::ceil(std::max<CCoord>(size.width(), 1) * scale));
    const auto h = static_cast<int>(std::ceil(std::max<CCoord>(size.height(), 1) * scale));
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    context = std::make_unique<CDrawContext>(image, scale);
    cairo_surface_destroy(image); // the context holds it
}

void CFrame::init(void* systemWindow, k27::kit::PlatformKind kind) {
    // The owner's scale is read only here; without an owner the frame starts at 1.
    scale = sanitizedScale(owner ? owner->getScale() : 1.0);
    makeImage();
    if (kind == k27::kit::PlatformKind::Offscreen)
        platformWindow = k27::kit::createOffscreenWindow(*this);
    else
        platformWindow = k27::kit::createX11Window(*this, systemWindow);
    // Makes the first updateDirty draw the whole frame.
    wholeDirty.store(true);
}

CFrame::~CFrame() {
    // Closed by a direct reset rather than fileDialogFinished, so the stored callback is never
    // called.
    if (fileDialog) {
        if (platformWindow) platformWindow->closeDialog();
        fileDialog.reset();
    }
    // Reset directly as well, so the menu gets no popupClosed.
    if (popup) {
        if (platformWindow) platformWindow->closePopup();
        popup.reset();
        popupOwner = nullptr;
    }
    // The window goes away: an open edit box is dropped without a report.
    if (focusView) {
        // The focus view gets no looseFocus, so its edit is neither committed nor reported.
        CView* v = focusView;
        focusView = nullptr;
        (void)v;
        if (platformWindow) platformWindow->setKeyboardFocus(false);
    }
    modalView = nullptr;
    mouseView = nullptr;
    // The views are forgotten while the window and the context still exist.
    removeAll(true);
    platformWindow.reset();
    context.reset();
}

int32_t CFrame::getKnobMode() const {
    return owner ? owner->getKnobMode() : 0;
}

void CFrame::setScale(double newScale) {
    newScale = sanitizedScale(newScale);
    // An unchanged scale costs nothing. Otherwise the pop-up, which was built at the old scale, is
    // cancelled first.
    if (newScale == scale) return;
    closePopup();
    scale = newScale;
    // The new context replaces the old image, so queued areas are meaningless; the whole frame is
    // redrawn instead.
    makeImage();
    if (platformWindow) platformWindow->resize();
    pendingInvalid.clear();
    wholeDirty.store(true);
}

// ---- views ----

bool CFrame::addView(CView* view) {
    if (!view) return false;
    // Nothing checks for duplicates: a view added twice is listed, and drawn, twice.
    views.push_back(view);
    view->setFrame(this);
    // The next updateDirty draws the new view.
    view->setDirty(true);
    return true;
}

bool CFrame::removeView(CView* view, bool withForget) {
    // Only the first occurrence is removed.
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    views.erase(it);
    if (view == modalView) modalView = nullptr;
    if (view == mouseView) mouseView = nullptr;
    if (view == focusView) {
        focusView = nullptr;
        if (platformWindow) platformWindow->setKeyboardFocus(false);
    }
    if (popup && static_cast<CView*>(popupOwner) == view) {
        if (platformWindow) platformWindow->closePopup();
        popup.reset();
        popupOwner = nullptr;
    }
    // The area the view covered is queued so that the background and the views beneath it are
    // redrawn there.
    pendingInvalid.push_back(view->getViewSize());
    // onRemoved runs while the view still knows its frame; it is detached after that, and
    // forgotten last.
    view->onRemoved();
    view->setFrame(nullptr);
    if (withForget) view->forget();
    return true;
}

void CFrame::removeAll(bool withForget) {
    // Removing from the back makes each erase at the end of the vector.
    while (!views.empty())
        removeView(views.back(), withForget);
    // The queued areas left by the removals are dropped because the whole frame is redrawn.
    pendingInvalid.clear();
    wholeDirty.store(true);
}

CView* CFrame::getView(int32_t index) const {
    if (index < 0 || index >= getNbViews()) return nullptr;
    return views[static_cast<size_t>(index)];
}

bool CFrame::isChild(CView* view) const {
    return std::find(views.begin(), views.end(), view) != views.end();
}

bool CFrame::setModalView(CView* view) {
    // A different view is refused while one is set. Setting the same view or null always succeeds.
    if (view && modalView && view != modalView) return false;
    if (modalView != view) {
        // The old modal view's area is queued so that what it hid reappears.
        if (modalView) pendingInvalid.push_back(modalView->getViewSize());
        modalView = view;
        if (view) view->setDirty(true);
    }
    return true;
}

void CFrame::setFocusView(CView* view) {
    if (view == focusView) return;
    CView* old = focusView;
    // The focus is updated before looseFocus. If the old view moves the focus elsewhere, this call
    // stops and keeps that change.
    focusView = view;
    if (old) old->looseFocus();
    if (focusView != view) return; // the old view moved the focus on
    if (view) view->takeFocus();
    if (platformWindow) platformWindow->setKeyboardFocus(focusView != nullptr);
}

// ---- drawing ----

void CFrame::setDirty(bool d) {
    // Relaxed is enough here: updateDirty reads and clears the flag with an exchange.
    wholeDirty.store(d, std::memory_order_relaxed);
}

cairo_surface_t* CFrame::getSurface() const {
    return context ? context->getSurface() : nullptr;
}

void CFrame::redrawRect(const CRect& area) {
    CRect r = area;
    // Clipped to the frame; an area wholly outside it draws nothing.
    r.bound(size);
    if (r.isEmpty() || !context) return;
    const CFrame* outerFrame = k27::kit::passFrame;
    const CRect outerRect = k27::kit::passRect;
    k27::kit::passFrame = this;
    k27::kit::passRect = r;

    // Resets the clip, draw mode and line width before each view, so settings one view leaves
    // never reach the next.
    auto prepare = [&] {
        context->setClipRect(r);
        context->setDrawMode(kCopyMode);
        context->setLineWidth(1);
    };
    prepare();
    if (pBackground && pBackground->isLoaded()) {
        // The background is taken at r's own top-left, so the part under r lands in place.
        pBackground->draw(context.get(), r, CPoint(r.left, r.top));
    } else {
        context->setFillColor(kGreyCColor);
        context->fillRect(r);
    }
    // A view that draws while a modal view is up lies under it; the modal
    // view goes last, then the open edit box, like a native child window.
    for (CView* v : views) {
        // The modal view is skipped here and drawn after all the others, on top.
        if (v == modalView || !v->isVisible() || !v->getViewSize().rectOverlap(r)) continue;
        prepare();
        v->draw(context.get());
    }
    if (modalView && modalView->isVisible() && modalView->getViewSize().rectOverlap(r)) {
        prepare();
        modalView->draw(context.get());
    }
    // The focus overlay goes last, above even the modal view.
    if (focusView && focusView->getViewSize().rectOverlap(r)) {
        prepare();
        focusView->drawFocusOverlay(context.get());
    }
    context->resetClipRect();
    context->setDrawMode(kCopyMode);
    // Completes cairo's pending drawing before the platform reads the image.
    cairo_surface_flush(context->getSurface());
    k27::kit::passFrame = outerFrame;
    k27::kit::passRect = outerRect;
}

void CFrame::draw(CDrawContext*) {
    // All marks are cleared before drawing, so any set while drawing survive to the next pass.
    for (CView* v : views)
        v->setDirty(false);
    wholeDirty.store(false);
    pendingInvalid.clear();
    redrawRect(size);
    if (platformWindow) platformWindow->show(size);
}

void CFrame::updateDirty() {
    // The exchange reads and clears the flag in one step; a setDirty from another thread after it
    // waits for the next idle.
    if (wholeDirty.exchange(false, std::memory_order_relaxed)) {
        draw(context.get());
        return;
    }
    std::vector<CRect> areas;
    // Swapping leaves pendingInvalid empty, so areas invalidated during this pass are kept for the
    // next one.
    areas.swap(pendingInvalid);
    for (CView* v : views)
        if (v->dirty.exchange(false, std::memory_order_relaxed)) areas.push_back(v->getViewSize());
    if (areas.empty()) return;
    // Merge overlapping areas so that nothing is drawn twice in one pass.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < areas.size() && !merged; ++i)
            for (size_t j = i + 1; j < areas.size(); ++j)
                if (areas[i].rectOverlap(areas[j])) {
                    areas[i].unite(areas[j]);
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    for (const CRect& a : areas) {
        redrawRect(a);
        // Each merged area is shown as soon as it is drawn.
        if (platformWindow) platformWindow->show(a);
    }
}

void CFrame::invalidRect(const CRect& r) {
    // Empty rectangles are ignored.
    if (!r.isEmpty()) pendingInvalid.push_back(r);
}

namespace k27::kit {
void invalidateArea(CFrame* frame, const CRect& r) {
    // Gives code outside the class, through the friend declaration, a way to queue an area.
    frame->invalidRect(r);
}
} // namespace k27::kit

// ---- events ----

void CFrame::idle() {
    // Events are delivered first, so their effects are drawn by the updateDirty at the end of this
    // same call.
    if (platformWindow) platformWindow->pollEvents();
    // A menu that lost its mouse input or went out of sight takes its pop-up along.
    if (popup && popupOwner && (!popupOwner->isVisible() || !popupOwner->getMouseEnabled()))
        closePopup();
    if (fileDialog) {
        // A finished dialog hands over its result; otherwise its window is repainted only when its
        // state changed.
        if (fileDialog->isDone())
            fileDialogFinished();
        else if (fileDialog->takeChanged() && platformWindow)
            platformWindow->showDialog(*fileDialog);
    }
    // A view's onIdle may remove views: walk a copy, skipping views gone meanwhile.
    const std::vector<CView*> idling = views;
    for (CView* v : idling)
        if (isChild(v)) v->onIdle();
    updateDirty();
}

CView* CFrame::viewAt(const CPoint& where) const {
    // With a modal view set, only that view can be hit; any other point gives null.
    if (modalView)
        return modalView->isVisible() && modalView->getMouseEnabled() && modalView->hitTest(where)
                   ? modalView
                   : nullptr;
    // Searched from the back, so the topmost view wins.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CView* v = *it;
        if (v->isVisible() && v->getMouseEnabled() && v->hitTest(where)) return v;
    }
    return nullptr;
}

CMouseEventResult CFrame::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (popup) {
        // A press outside the pop-up cancels it; inside, the release chooses.
        if (!popup->frameRect().pointInside(where)) {
            closePopup();
            return kMouseEventHandled;
        }
        popup->setHighlight(popup->entryAt(where));
        if (platformWindow) platformWindow->showPopup(*popup);
        return kMouseEventHandled;
    }
    CView* target = viewAt(where);
    // A press elsewhere ends an edit (it commits); while a modal view is up, a press outside
    // it does nothing at all.
    if (focusView && target != focusView && !(modalView && !target)) setFocusView(nullptr);
    mouseView = nullptr;
    CMouseEventResult result = target ? target->onMouseDown(where, buttons) : kMouseEventNotHandled;
    // mouseView is set only if the target handled the press and is still a child, since its
    // onMouseDown may have removed it.
    if (result == kMouseEventHandled && isChild(target)) mouseView = target;
    // A right press on the background (no control there) belongs to the owner (its menu).
    if (!target && (buttons & kRButton) && !modalView && owner && owner->backgroundMenu(where))
        return kMouseEventHandled;
    return result;
}

CMouseEventResult CFrame::onMouseMoved(CPoint& where, const int32_t& buttons) {
    if (popup) {
        const int32_t entry = popup->entryAt(where);
        // The pop-up is shown again only when the highlight changes.
        if (entry != popup->getHighlight()) {
            popup->setHighlight(entry);
            if (platformWindow) platformWindow->showPopup(*popup);
        }
        return kMouseEventHandled;
    }
    if (!mouseView) return kMouseEventNotHandled;
    return mouseView->onMouseMoved(where, buttons);
}

CMouseEventResult CFrame::onMouseUp(CPoint& where, const int32_t& buttons) {
    if (popup) {
        mouseView = nullptr;
        const int32_t entry = popup->entryAt(where);
        // A release on no entry (entryAt below 0) leaves the pop-up open.
        if (entry >= 0) popupFinished(entry);
        return kMouseEventHandled;
    }
    CView* v = mouseView;
    // Cleared before the call, so the view's onMouseUp may start a new press cleanly.
    mouseView = nullptr;
    if (!v) return kMouseEventNotHandled;
    return v->onMouseUp(where, buttons);
}

bool CFrame::onWheel(const CPoint& where, const float& distance, const int32_t& buttons) {
    if (popup) return false;
    CView* target = viewAt(where);
    return target ? target->onWheel(where, distance, buttons) : false;
}

int32_t CFrame::onKeyDown(const CKeyCode& key) {
    if (popup) {
        // Escape cancels the pop-up; any other key is left unhandled (-1) while it is open.
        if (key.virt == kVKeyEscape) {
            closePopup();
            return 1;
        }
        return -1;
    }
    return focusView ? focusView->onKeyDown(key) : -1;
}

// ---- pop-up menus ----

bool CFrame::openPopup(COptionMenu* menu) {
    if (!menu || !platformWindow) return false;
    // Only one pop-up is open at a time: the previous menu hears -1 first.
    if (popup) closePopup();
    popup = std::make_unique<k27::kit::PopupMenu>(*menu, scale);
    popupOwner = menu;
    // If the platform refuses, the state is reset and the menu hears nothing.
    if (!platformWindow->openPopup(*popup)) {
        popup.reset();
        popupOwner = nullptr;
        return false;
    }
    return true;
}

void CFrame::closePopup() {
    if (popup) popupFinished(-1);
}

void CFrame::popupFinished(int32_t chosen) {
    // The state is cleared before popupClosed, so the menu may open another pop-up from that call.
    if (platformWindow) platformWindow->closePopup();
    popup.reset();
    COptionMenu* menu = popupOwner;
    popupOwner = nullptr;
    if (menu) menu->popupClosed(chosen);
}

// ---- file dialog ----

bool CFrame::openFileDialog(k27::kit::FileDialogOptions options,
                            k27::kit::FileDialogCallback done) {
    // Only one dialog is open at a time.
    if (fileDialog || !platformWindow) return false;
    fileDialog = std::make_unique<k27::kit::FileDialog>(std::move(options));
    if (!platformWindow->openDialog(*fileDialog)) {
        fileDialog.reset();
        return false;
    }
    // The callback is kept only once the window exists; on failure it is dropped without being
    // called.
    fileDialogDone = std::move(done);
    return true;
}

void CFrame::closeFileDialog() {
    if (!fileDialog) return;
    fileDialog->cancel();
    fileDialogFinished();
}

void CFrame::fileDialogFinished() {
    if (platformWindow) platformWindow->closeDialog();
    const k27::kit::FileDialogResult result = fileDialog->getResult();
    // The callback is moved out and the dialog reset before the call, so the callback may open the
    // next dialog.
    k27::kit::FileDialogCallback done = std::move(fileDialogDone);
    fileDialogDone = nullptr;
    fileDialog.reset(); // before the call: it may open the next dialog
    if (done) done(result);
}
