// CFrame: the editor's window. Owns its views in z-order (later added = on
// top), draws the background bitmap and the views, redraws what is dirty,
// and routes the mouse and keyboard.
//
// Mouse: a press goes to the topmost visible view under the pointer whose
// mouse input is on; while a modal view is set, only the modal view gets
// presses (presses outside it are swallowed); while a pop-up menu is open it
// takes every press. A view that handles a press gets the moves and the
// release. The wheel goes to the view under the pointer.
// Keys go to the view that has the keyboard focus (an editing CTextEdit); a
// press anywhere else takes the focus away (which commits the edit).
//
// Scale: a frame may be shown at 1.5 or 2 screen pixels per logical pixel
// (dense screens). Views, events and sizes stay logical throughout: only the
// frame's image and window are scale times larger, the draw context scales
// the drawing (kit/cdrawcontext.h), and the platforms divide the pointer's
// screen positions back.
//
// Platforms: the frame draws into an offscreen image of its size and shows it
// through a platform window: an X11 child window of the host's window (the
// default), or nothing at all (the offscreen platform, for tests: see
// kit/offscreen.h). Events are read only in idle(), never in a thread; so
// are those of the frame's file dialog (kit/file_dialog.h), a window of its
// own that leaves the editor usable while it is open.
//
// Threads: create, idle, delete and deliver events on one thread (the UI
// thread). setDirty on the frame or on a view is safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/ctypes.h"
#include "kit/cview.h"
#include "kit/file_dialog.h"

typedef struct _cairo_surface cairo_surface_t;

class CBitmap;
class CDrawContext;
class COptionMenu;

namespace k27::kit {
class PlatformWindow;
class PopupMenu;
enum class PlatformKind : int32_t { X11 = 0, Offscreen = 1 };
} // namespace k27::kit
class CFrame;
namespace k27::kit {
void invalidateArea(CFrame* frame, const CRect& r);
} // namespace k27::kit

// What a frame needs from the editor that owns it (AEffGUIEditor implements it).
class CFrameOwner {
  public:
    virtual ~CFrameOwner() = default;
    virtual void beginEdit(int32_t index) = 0; // start of a user gesture on a parameter
    virtual void endEdit(int32_t index) = 0;
    virtual int32_t getKnobMode() const = 0; // 0 circular, 1 relative circular, 2 linear
    // Screen pixels per logical pixel for a frame being opened.
    virtual double getScale() const { return 1.0; }
    // A right press on the frame's background, where no view takes the mouse
    // (frame coordinates); true when the owner handled it (opened a menu there,
    // say).
    virtual bool backgroundMenu(const CPoint& where) {
        (void)where;
        return false;
    }
};

class CFrame : public CView {
  public:
    // Opens a frame of size.width() x size.height() on the platform window
    // `systemWindow` (X11: the parent Window id cast to a pointer; ignored
    // offscreen). Check isOpen(): false when the window could not be made
    // (no display, bad parent id); such a frame holds views but shows nothing.
    CFrame(const CRect& size, void* systemWindow, CFrameOwner* owner);
    // The same on an explicit platform.
    CFrame(const CRect& size, void* systemWindow, CFrameOwner* owner, k27::kit::PlatformKind kind);
    ~CFrame() override; // forgets every view; closes the window

    bool isOpen() const { return platformWindow != nullptr; }
    CFrameOwner* getOwner() const { return owner; }
    CFrameOwner* getEditor() const { return owner; }
    int32_t getKnobMode() const;

    // Screen pixels per logical pixel (1 to 4). setScale redraws the frame at
    // the new scale and resizes its window (the host's window is the owner's
    // business); an open pop-up is cancelled first.
    double getScale() const { return scale; }
    void setScale(double newScale);

    // ---- views ----
    // Takes over the caller's reference. Returns false (and forgets the view)
    // only for null.
    bool addView(CView* view);
    // Removes the view; withForget drops the frame's reference.
    bool removeView(CView* view, bool withForget = true);
    void removeAll(bool withForget = true);
    int32_t getNbViews() const { return static_cast<int32_t>(views.size()); }
    CView* getView(int32_t index) const;
    bool isChild(CView* view) const;

    void setBackground(CBitmap* bitmap) { CView::setBackground(bitmap); }

    // A modal view takes all presses (null ends it). Answers false when
    // another modal view is set.
    bool setModalView(CView* view);
    CView* getModalView() const { return modalView; }

    // ---- keyboard focus ----
    void setFocusView(CView* view); // the old focus view looses it first
    CView* getFocusView() const { return focusView; }
    // True while a view holds the keys: a text field edits, or a question waits.
    bool isEditing() const { return focusView != nullptr; }

    // ---- drawing ----
    // Marks the whole frame for redraw (any thread).
    void setDirty(bool dirty = true) override;
    // Redraws the dirty views (and what lies under and over them) and shows
    // the result. Called by idle().
    void updateDirty();
    // Redraws everything now.
    void draw(CDrawContext* context) override;
    CDrawContext* getDrawContext() const { return context.get(); }
    cairo_surface_t* getSurface() const; // the offscreen image (RGB24, frame size x scale)

    // ---- events ----
    // Reads pending window events (X11: XPending/XNextEvent, never blocking),
    // delivers them, hands a finished file dialog's result to its caller,
    // lets every view run its onIdle, then redraws what is dirty.
    void idle();
    // Entry points of the platforms (frame coordinates, CButton sets).
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const int32_t& buttons) override;
    int32_t onKeyDown(const CKeyCode& key) override;

    // ---- pop-up menus (COptionMenu) ----
    // Opens the menu's pop-up below its control; the choice (or nothing, when
    // cancelled) reaches the menu through COptionMenu::popupClosed.
    bool openPopup(COptionMenu* menu);
    void closePopup(); // cancels
    k27::kit::PopupMenu* getPopup() const { return popup.get(); }

    // ---- file dialog (kit/file_dialog.h) ----
    // Opens the kit's file dialog in a window of its own. It is not modal:
    // the editor keeps working, and `done` receives the chosen path (or
    // nothing when cancelled) from a later idle(). False, and no call, when a
    // dialog is open already or its window cannot be made. Deleting the frame
    // drops an open dialog without a call.
    bool openFileDialog(k27::kit::FileDialogOptions options, k27::kit::FileDialogCallback done);
    // Cancels the open dialog; its callback hears it at once.
    void closeFileDialog();
    k27::kit::FileDialog* getFileDialog() const { return fileDialog.get(); }

    k27::kit::PlatformWindow* getPlatformWindow() const { return platformWindow.get(); }

  private:
    void init(void* systemWindow, k27::kit::PlatformKind kind);
    void makeImage();                // the image and context for the size at the current scale
    void redrawRect(const CRect& r); // background + intersecting views, clipped, in z-order
    CView* viewAt(const CPoint& where) const;
    void popupFinished(int32_t chosen);
    void fileDialogFinished();
    void invalidRect(const CRect& r); // an area to redraw that no view covers any more

    CFrameOwner* owner = nullptr;
    double scale = 1.0;
    std::vector<CView*> views;
    CView* modalView = nullptr;
    CView* focusView = nullptr;
    CView* mouseView = nullptr; // the view that handled the last press
    std::unique_ptr<CDrawContext> context;
    std::unique_ptr<k27::kit::PlatformWindow> platformWindow;
    std::unique_ptr<k27::kit::PopupMenu> popup;
    COptionMenu* popupOwner = nullptr;
    std::unique_ptr<k27::kit::FileDialog> fileDialog;
    k27::kit::FileDialogCallback fileDialogDone;
    std::atomic<bool> wholeDirty{true};
    std::vector<CRect> pendingInvalid; // UI thread only
    friend void k27::kit::invalidateArea(CFrame*, const CRect&);
};

namespace k27::kit {
// The platform that `CFrame(size, systemWindow, owner)` uses; X11 unless set.
// Tests set Offscreen once before opening editors.
void setDefaultPlatform(PlatformKind kind);
PlatformKind getDefaultPlatform();
} // namespace k27::kit
