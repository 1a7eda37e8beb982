// The X11 platform: the frame as a child window of the host's window.
//
// Each frame opens its own Display connection, so nothing here depends on the
// host's X connection, event loop or threads. Events are read only when the
// frame idles (XPending/XNextEvent: never blocking). Drawing goes to the
// frame's offscreen image first, is then copied through a cairo xlib surface
// into a server-side pixmap, and that pixmap is the window's background: the
// window always shows whole pictures, and the X server itself repaints
// whatever gets uncovered, even in a host that calls idle rarely.
//
// A file dialog is a top-level window of the root on the same connection,
// transient for the host's top-level window (so a window manager keeps it
// above the host and groups it), with a background pixmap holding its picture
// like the editor's window. Its events are read with the editor's, at idle.
//
// A pop-up grabs the pointer and the keyboard while it is open. Every way it
// closes (a choice, a cancel, the frame closing, the host destroying the
// editor's window) ungrabs, and input that was queued while it was open but is
// read only after it closed (a double click on an entry, with a host that
// idles rarely) belonged to the pop-up: it is dropped, never delivered to the
// controls beneath.
//
// The window is as large as the frame's image: the frame's size times its
// scale. Pointer positions arrive in screen pixels and are divided back into
// frame coordinates before the frame sees them.
//
// X errors of our connections (a parent window that does not exist or went
// away, a focus window that vanished) are caught by an error handler that
// records them instead of ending the process; errors of other connections go
// to whatever handler was installed before.
#include "kit/platform.h"

// Our headers first: Xlib defines macros (None, Status, Bool) that clash.
#include "common/debug_trace.h"
#include "kit/cframe.h"
#include "kit/coptionmenu.h"
#include "kit/file_dialog.h"
#include "kit/popup_menu.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace k27::kit {

namespace {

// ---- error handling for our own connections ----

struct ErrorSlot {
    std::atomic<Display*> display{nullptr};
    std::atomic<int> errors{0};
};
std::array<ErrorSlot, 64> errorSlots;
std::atomic<XErrorHandler> previousHandler{nullptr};

int onXError(Display* display, XErrorEvent* event) {
    for (ErrorSlot& slot : errorSlots)
        if (slot.display.load() == display) {
            slot.errors.fetch_add(1);
            return 0;
        }
    XErrorHandler previous = previousHandler.load();
    return previous ? previous(display, event) : 0;
}

ErrorSlot* registerDisplay(Display* display) {
    XErrorHandler old = XSetErrorHandler(onXError);
    if (old != onXError) previousHandler.store(old);
    for (ErrorSlot& slot : errorSlots) {
        Display* expected = nullptr;
        if (slot.display.compare_exchange_strong(expected, display)) {
            slot.errors.store(0);
            return &slot;
        }
    }
    return nullptr;
}

int32_t modifiersOf(unsigned int state) {
    int32_t m = 0;
    if (state & ShiftMask) m |= kShift;
    if (state & ControlMask) m |= kControl;
    if (state & Mod1Mask) m |= kAlt;
    if (state & Mod4Mask) m |= kApple;
    return m;
}

int32_t buttonsHeld(unsigned int state) {
    int32_t b = 0;
    if (state & Button1Mask) b |= kLButton;
    if (state & Button2Mask) b |= kMButton;
    if (state & Button3Mask) b |= kRButton;
    return b;
}

int32_t buttonBit(unsigned int button) {
    switch (button) {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    default:
        return 0;
    }
}

CKeyCode keyOf(XKeyEvent& event) {
    char text[8] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&event, text, sizeof(text) - 1, &sym, nullptr);
    CKeyCode key;
    key.modifiers = modifiersOf(event.state);
    switch (sym) {
    case XK_BackSpace:
        key.virt = kVKeyBack;
        break;
    case XK_Tab:
        key.virt = kVKeyTab;
        break;
    case XK_Return:
        key.virt = kVKeyReturn;
        break;
    case XK_KP_Enter:
        key.virt = kVKeyEnter;
        break;
    case XK_Escape:
        key.virt = kVKeyEscape;
        break;
    case XK_Left:
    case XK_KP_Left:
        key.virt = kVKeyLeft;
        break;
    case XK_Right:
    case XK_KP_Right:
        key.virt = kVKeyRight;
        break;
    case XK_Up:
    case XK_KP_Up:
        key.virt = kVKeyUp;
        break;
    case XK_Down:
    case XK_KP_Down:
        key.virt = kVKeyDown;
        break;
    case XK_Home:
    case XK_KP_Home:
        key.virt = kVKeyHome;
        break;
    case XK_End:
    case XK_KP_End:
        key.virt = kVKeyEnd;
        break;
    case XK_Delete:
    case XK_KP_Delete:
        key.virt = kVKeyDelete;
        break;
    default:
        if (n == 1 && static_cast<unsigned char>(text[0]) >= 32 &&
            static_cast<unsigned char>(text[0]) != 127)
            key.character = static_cast<unsigned char>(text[0]);
        break;
    }
    return key;
}

class X11Window final : public PlatformWindow {
  public:
    X11Window(CFrame& f, Display* d, ErrorSlot* s) : frame(f), display(d), slot(s) {}
    ~X11Window() override;

    bool create(Window parent);
    void show(const CRect& r) override;
    void resize() override;
    void pollEvents() override;
    void setKeyboardFocus(bool take) override;
    bool openPopup(PopupMenu& popup) override;
    void showPopup(PopupMenu& popup) override;
    void closePopup() override;
    bool openDialog(FileDialog& dialog) override;
    void showDialog(FileDialog& dialog) override;
    void closeDialog() override;

  private:
    Window hostTopLevel(); // the top-level window that holds ours
    void dispatchDialog(XEvent& event);
    bool failed(); // an X error happened since the last check (syncs)
    void dispatch(XEvent& event);
    CPoint toFrame(Window w, int x, int y) const;
    // The frame's image size in screen pixels.
    unsigned imageWidth() const;
    unsigned imageHeight() const;
    // A back buffer of the image's size as the window's background; false on failure.
    bool makeBackBuffer();
    void dropBackBuffer();

    CFrame& frame;
    Display* display;
    ErrorSlot* slot;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    bool windowGone = false;
    Pixmap backBuffer = 0;                    // the window's background
    cairo_surface_t* bufferSurface = nullptr; // draws into backBuffer
    // pop-up
    Window popupWindow = 0;
    cairo_surface_t* popupSurface = nullptr;
    PopupMenu* popup = nullptr;
    // Input generated before the server carried out the latest ungrab (serial
    // below this) was meant for a pop-up that has closed since.
    unsigned long popupClosedSerial = 0;
    // file dialog
    Window dialogWindow = 0;
    Pixmap dialogPixmap = 0;
    cairo_surface_t* dialogSurface = nullptr; // draws into dialogPixmap
    FileDialog* dialog = nullptr;
    Window focusBeforeDialog = None; // given back when the dialog closes holding the focus
    int revertBeforeDialog = RevertToParent;
    // keyboard focus taken for a text field, and whom to give it back to
    bool focusTaken = false;
    Window previousFocus = None;
    int previousRevert = RevertToParent;
    unsigned long focusSerial = 0; // request number of the latest XSetInputFocus to us
};

bool X11Window::failed() {
    XSync(display, False);
    return slot->errors.exchange(0) != 0;
}

bool X11Window::create(Window parent) {
    if (!parent) {
        debugTrace("CFrame: no parent window");
        return false;
    }
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(display, parent, &parentAttributes) || failed()) {
        debugTrace("CFrame: parent window does not exist", static_cast<int32_t>(parent));
        return false;
    }
    visual = parentAttributes.visual;
    depth = parentAttributes.depth;
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None; // set to the back buffer below
    attributes.border_pixel = 0;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                            KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
    window = XCreateWindow(display, parent, 0, 0, imageWidth(), imageHeight(), 0, CopyFromParent,
                           InputOutput, CopyFromParent, CWBackPixmap | CWBorderPixel | CWEventMask,
                           &attributes);
    // XEmbed-strict hosts only show embedded windows that say they are mapped.
    const Atom xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
    const long info[2] = {0, 1}; // protocol version 0, XEMBED_MAPPED
    XChangeProperty(display, window, xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    const bool buffered = makeBackBuffer();
    XMapWindow(display, window);
    if (failed() || !buffered) {
        debugTrace("CFrame: cannot create the editor window");
        dropBackBuffer();
        if (window) XDestroyWindow(display, window);
        window = 0;
        return false;
    }
    return true;
}

unsigned X11Window::imageWidth() const {
    return static_cast<unsigned>(cairo_image_surface_get_width(frame.getSurface()));
}

unsigned X11Window::imageHeight() const {
    return static_cast<unsigned>(cairo_image_surface_get_height(frame.getSurface()));
}

bool X11Window::makeBackBuffer() {
    backBuffer =
        XCreatePixmap(display, window, imageWidth(), imageHeight(), static_cast<unsigned>(depth));
    GC gc = XCreateGC(display, backBuffer, 0, nullptr); // black until the first picture
    XFillRectangle(display, backBuffer, gc, 0, 0, imageWidth(), imageHeight());
    XFreeGC(display, gc);
    XSetWindowBackgroundPixmap(display, window, backBuffer);
    bufferSurface =
        cairo_xlib_surface_create(display, backBuffer, visual, static_cast<int>(imageWidth()),
                                  static_cast<int>(imageHeight()));
    if (cairo_surface_status(bufferSurface) != CAIRO_STATUS_SUCCESS) {
        debugTrace("CFrame: cannot draw into the editor window");
        return false;
    }
    return true;
}

void X11Window::dropBackBuffer() {
    if (bufferSurface) cairo_surface_destroy(bufferSurface);
    bufferSurface = nullptr;
    if (backBuffer) XFreePixmap(display, backBuffer);
    backBuffer = 0;
}

void X11Window::resize() {
    if (windowGone || !window) return;
    dropBackBuffer();
    XResizeWindow(display, window, imageWidth(), imageHeight());
    makeBackBuffer();
    XFlush(display);
}

X11Window::~X11Window() {
    closePopup();
    closeDialog();
    if (focusTaken) setKeyboardFocus(false);
    dropBackBuffer();
    if (window && !windowGone) XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    if (slot) slot->display.store(nullptr); // after the close: its last errors are ours too
}

void X11Window::show(const CRect& r) {
    if (!bufferSurface || windowGone || r.isEmpty()) return;
    // Every screen pixel the area touches.
    const double scale = frame.getScale();
    const auto left = static_cast<int>(std::floor(r.left * scale));
    const auto top = static_cast<int>(std::floor(r.top * scale));
    const auto right = static_cast<int>(std::ceil(r.right * scale));
    const auto bottom = static_cast<int>(std::ceil(r.bottom * scale));
    cairo_t* cr = cairo_create(bufferSurface);
    cairo_set_source_surface(cr, frame.getSurface(), 0, 0);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(bufferSurface);
    // The server repaints the area from the background pixmap.
    XClearArea(display, window, left, top, static_cast<unsigned>(right - left),
               static_cast<unsigned>(bottom - top), False);
    XFlush(display);
}

CPoint X11Window::toFrame(Window w, int x, int y) const {
    const double scale = frame.getScale();
    const auto logical = [scale](int v) { return static_cast<CCoord>(std::floor(v / scale)); };
    if (popup && w == popupWindow)
        return CPoint(popup->frameRect().left + logical(x), popup->frameRect().top + logical(y));
    return CPoint(logical(x), logical(y));
}

void X11Window::pollEvents() {
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose) {
            // The editor window repaints from its background pixmap by itself.
            if (popup && event.xexpose.window == popupWindow) showPopup(*popup);
            continue; // the dialog repaints from its background pixmap too
        }
        if (event.type == MotionNotify) {
            // Only the latest position of a run of moves matters.
            while (XPending(display) > 0) {
                XEvent next;
                XPeekEvent(display, &next);
                if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window) break;
                XNextEvent(display, &event);
            }
        }
        dispatch(event);
    }
    slot->errors.store(0); // errors of requests already answered were handled
}

void X11Window::dispatch(XEvent& event) {
    if (dialog && event.xany.window == dialogWindow) {
        dispatchDialog(event);
        return;
    }
    switch (event.type) {
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case KeyPress:
        // Input of a pop-up that has closed: its window is gone, or the event
        // was made while its grab held.
        if (!popup && (event.xany.window != window || event.xany.serial < popupClosedSerial))
            return;
        break;
    default:
        break;
    }
    switch (event.type) {
    case ButtonPress: {
        const XButtonEvent& e = event.xbutton;
        CPoint where = toFrame(e.window, e.x, e.y);
        const int32_t modifiers = modifiersOf(e.state);
        if (e.button == Button4 || e.button == Button5) {
            frame.onWheel(where, e.button == Button4 ? 1.0f : -1.0f,
                          modifiers | buttonsHeld(e.state));
            break;
        }
        const int32_t bit = buttonBit(e.button);
        if (bit) frame.onMouseDown(where, bit | buttonsHeld(e.state) | modifiers);
        break;
    }
    case ButtonRelease: {
        const XButtonEvent& e = event.xbutton;
        const int32_t bit = buttonBit(e.button);
        if (!bit) break;
        CPoint where = toFrame(e.window, e.x, e.y);
        frame.onMouseUp(where, bit | modifiersOf(e.state));
        break;
    }
    case MotionNotify: {
        const XMotionEvent& e = event.xmotion;
        CPoint where = toFrame(e.window, e.x, e.y);
        frame.onMouseMoved(where, buttonsHeld(e.state) | modifiersOf(e.state));
        break;
    }
    case KeyPress: {
        const CKeyCode key = keyOf(event.xkey);
        if (key.character || key.virt != kVKeyNone) frame.onKeyDown(key);
        break;
    }
    case FocusOut: {
        // The focus went elsewhere (the user clicked into the host): an open
        // edit box commits, as a native text field would.
        const XFocusChangeEvent& e = event.xfocus;
        // A FocusOut older than our latest taking of the focus (the one from
        // giving it back after the previous edit) says nothing about this one.
        if (e.window == window && e.mode == NotifyNormal && e.detail != NotifyInferior &&
            e.detail != NotifyPointer && focusTaken && frame.isEditing() &&
            e.serial >= focusSerial) {
            focusTaken = false; // it has gone already: nothing to give back
            frame.setFocusView(nullptr);
        }
        break;
    }
    case DestroyNotify:
        if (event.xdestroywindow.window == window) {
            // The host destroyed its window (and ours with it) before closing us.
            windowGone = true;
            if (bufferSurface) {
                cairo_surface_destroy(bufferSurface);
                bufferSurface = nullptr;
            }
            frame.closePopup(); // its grab must not outlive the editor's window
        }
        break;
    default:
        break;
    }
}

void X11Window::setKeyboardFocus(bool take) {
    if (windowGone) {
        focusTaken = false;
        return;
    }
    if (take) {
        if (focusTaken) return;
        XGetInputFocus(display, &previousFocus, &previousRevert);
        focusSerial = NextRequest(display);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        focusTaken = true;
    } else {
        if (!focusTaken) return;
        focusTaken = false;
        if (previousFocus != None && previousFocus != window)
            XSetInputFocus(display, previousFocus, previousRevert, CurrentTime);
    }
    XFlush(display);
}

bool X11Window::openPopup(PopupMenu& p) {
    if (windowGone) return false;
    closePopup();
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const CRect& r = p.frameRect();
    // In screen pixels: the pop-up's picture is drawn at the frame's scale.
    const double scale = frame.getScale();
    const int width = cairo_image_surface_get_width(p.getSurface());
    const int height = cairo_image_surface_get_height(p.getSurface());
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display, window, root, static_cast<int>(std::lround(r.left * scale)),
                          static_cast<int>(std::lround(r.top * scale)), &rootX, &rootY, &child);
    // Keep the pop-up on the screen: above its control when there is no room below.
    const int screenWidth = DisplayWidth(display, screen);
    const int screenHeight = DisplayHeight(display, screen);
    const CRect& anchor = p.getMenu().getViewSize();
    int x = rootX, y = rootY;
    if (y + height > screenHeight)
        y = rootY - static_cast<int>(std::lround(anchor.height() * scale)) - height;
    if (y < 0) y = 0;
    if (x + width > screenWidth) x = screenWidth - width;
    if (x < 0) x = 0;
    p.moveTo(r.left + static_cast<CCoord>(std::lround((x - rootX) / scale)),
             r.top + static_cast<CCoord>(std::lround((y - rootY) / scale)));

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.background_pixmap = None;
    attributes.event_mask =
        ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask;
    popupWindow =
        XCreateWindow(display, root, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWSaveUnder | CWBackPixmap | CWEventMask, &attributes);
    XMapRaised(display, popupWindow);
    // Every press until the choice comes to us, wherever it is on the screen.
    XGrabPointer(display, popupWindow, True,
                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    // And the keys, so that Escape reaches the frame even while the host has the focus.
    XGrabKeyboard(display, popupWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (failed()) {
        if (popupWindow) XDestroyWindow(display, popupWindow);
        popupWindow = 0;
        XSync(display, False);
        slot->errors.store(0);
        return false;
    }
    popupSurface = cairo_xlib_surface_create(display, popupWindow, DefaultVisual(display, screen),
                                             width, height);
    popup = &p;
    showPopup(p);
    return true;
}

void X11Window::showPopup(PopupMenu& p) {
    if (!popupSurface || popup != &p) return;
    cairo_t* cr = cairo_create(popupSurface);
    cairo_set_source_surface(cr, p.getSurface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(popupSurface);
    XFlush(display);
}

void X11Window::closePopup() {
    if (!popupWindow) return;
    popupClosedSerial = NextRequest(display);
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    if (popupSurface) cairo_surface_destroy(popupSurface);
    popupSurface = nullptr;
    XDestroyWindow(display, popupWindow);
    popupWindow = 0;
    popup = nullptr;
    XFlush(display);
}

Window X11Window::hostTopLevel() {
    // The nearest ancestor that a window manager marked as a client's
    // top-level window (WM_STATE); without a window manager, the ancestor just
    // below the root.
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    Window w = window, below = window;
    for (;;) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (w != window && XGetWindowProperty(display, w, wmState, 0, 0, False, AnyPropertyType,
                                              &type, &format, &items, &after, &data) == Success) {
            if (data) XFree(data);
            if (type != None) return w;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count)) return below;
        if (children) XFree(children);
        if (!parent || parent == root) return w;
        below = w;
        w = parent;
    }
}

bool X11Window::openDialog(FileDialog& d) {
    closeDialog();
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = d.pixelWidth(), height = d.pixelHeight();
    // Centred over the host's window, on the screen.
    const Window top = windowGone ? 0 : hostTopLevel();
    int x = (DisplayWidth(display, screen) - width) / 2;
    int y = (DisplayHeight(display, screen) - height) / 2;
    XWindowAttributes topAttributes;
    if (top && XGetWindowAttributes(display, top, &topAttributes)) {
        int tx = 0, ty = 0;
        Window child;
        XTranslateCoordinates(display, top, root, 0, 0, &tx, &ty, &child);
        x = tx + (topAttributes.width - width) / 2;
        y = ty + (topAttributes.height - height) / 2;
    }
    x = std::max(0, std::min(x, DisplayWidth(display, screen) - width));
    y = std::max(0, std::min(y, DisplayHeight(display, screen) - height));

    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.border_pixel = 0;
    attributes.event_mask = ButtonPressMask | KeyPressMask | StructureNotifyMask | ExposureMask;
    dialogWindow =
        XCreateWindow(display, root, x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
    if (top) XSetTransientForHint(display, dialogWindow, top);
    const std::string& title = d.getOptions().title;
    XStoreName(display, dialogWindow, title.c_str());
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, dialogWindow, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.c_str()),
                    static_cast<int>(title.size()));
    const Atom dialogType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, dialogWindow, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False),
                    XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialogType), 1);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, dialogWindow, &deleteWindow, 1);
    XSizeHints* sizeHints = XAllocSizeHints();
    sizeHints->flags = PPosition | PMinSize | PMaxSize;
    sizeHints->x = x;
    sizeHints->y = y;
    sizeHints->min_width = sizeHints->max_width = width;
    sizeHints->min_height = sizeHints->max_height = height;
    XSetWMNormalHints(display, dialogWindow, sizeHints);
    XFree(sizeHints);
    XWMHints* wmHints = XAllocWMHints();
    wmHints->flags = InputHint;
    wmHints->input = True;
    XSetWMHints(display, dialogWindow, wmHints);
    XFree(wmHints);
    char className[] = "K27";
    char instanceName[] = "k27-file-dialog";
    XClassHint classHint{instanceName, className};
    XSetClassHint(display, dialogWindow, &classHint);

    dialogPixmap = XCreatePixmap(display, dialogWindow, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height),
                                 static_cast<unsigned>(DefaultDepth(display, screen)));
    XSetWindowBackgroundPixmap(display, dialogWindow, dialogPixmap);
    if (failed()) {
        debugTrace("CFrame: cannot create the file dialog's window");
        if (dialogPixmap) XFreePixmap(display, dialogPixmap);
        if (dialogWindow) XDestroyWindow(display, dialogWindow);
        dialogPixmap = 0;
        dialogWindow = 0;
        XSync(display, False);
        slot->errors.store(0);
        return false;
    }
    dialogSurface = cairo_xlib_surface_create(display, dialogPixmap, DefaultVisual(display, screen),
                                              width, height);
    dialog = &d;
    showDialog(d); // the picture is in place before the window shows
    XMapRaised(display, dialogWindow);
    XFlush(display);
    return true;
}

void X11Window::showDialog(FileDialog& d) {
    if (!dialogSurface || dialog != &d) return;
    cairo_t* cr = cairo_create(dialogSurface);
    cairo_set_source_surface(cr, d.getSurface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(dialogSurface);
    XClearWindow(display, dialogWindow);
    XFlush(display);
}

void X11Window::closeDialog() {
    if (dialogWindow && focusBeforeDialog != None) {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == dialogWindow)
            XSetInputFocus(display, focusBeforeDialog, revertBeforeDialog, CurrentTime);
    }
    focusBeforeDialog = None;
    if (dialogSurface) cairo_surface_destroy(dialogSurface);
    dialogSurface = nullptr;
    if (dialogPixmap) XFreePixmap(display, dialogPixmap);
    dialogPixmap = 0;
    if (dialogWindow) XDestroyWindow(display, dialogWindow);
    dialogWindow = 0;
    dialog = nullptr;
    XFlush(display);
}

void X11Window::dispatchDialog(XEvent& event) {
    switch (event.type) {
    case ButtonPress: {
        const XButtonEvent& e = event.xbutton;
        if (popup) {
            frame.closePopup(); // a press elsewhere, as outside the pop-up
            break;
        }
        const CPoint where(e.x, e.y);
        if (e.button == Button4 || e.button == Button5)
            dialog->onWheel(where, e.button == Button4 ? 1.0f : -1.0f);
        else if (e.button == Button1)
            dialog->onMouseDown(where, kLButton | modifiersOf(e.state),
                                static_cast<int32_t>(e.time));
        break;
    }
    case KeyPress: {
        if (popup) break;
        const CKeyCode key = keyOf(event.xkey);
        if (key.character || key.virt != kVKeyNone) dialog->onKeyDown(key);
        break;
    }
    case MapNotify:
        // Keys need the focus; a window manager may give it anyway, without
        // one nobody else would. Whoever had it gets it back at the close.
        XGetInputFocus(display, &focusBeforeDialog, &revertBeforeDialog);
        if (focusBeforeDialog == dialogWindow) focusBeforeDialog = None;
        XSetInputFocus(display, dialogWindow, RevertToParent, CurrentTime);
        break;
    case ClientMessage:
        // The window manager's close button.
        if (event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) ==
                                              XInternAtom(display, "WM_DELETE_WINDOW", False))
            dialog->cancel();
        break;
    case DestroyNotify:
        // Destroyed by someone else: nothing to show the choice in any more.
        dialogWindow = 0;
        dialog->cancel();
        break;
    default:
        break;
    }
}

} // namespace

// A busy X server may refuse a connection with EAGAIN (its listen queue is
// full) or drop it while setting it up (ECONNRESET, seen with Xvfb under
// load); that is worth a few short retries. Other failures (no DISPLAY, no
// server) fail at once.
static Display* openDisplay() {
    if (!std::getenv("DISPLAY")) return nullptr;
    for (int attempt = 0;; ++attempt) {
        errno = 0;
        if (Display* display = XOpenDisplay(nullptr)) return display;
        if ((errno != EAGAIN && errno != ECONNRESET) || attempt == 20) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt));
    }
}

std::unique_ptr<PlatformWindow> createX11Window(CFrame& frame, void* parent) {
    Display* display = openDisplay();
    if (!display) {
        debugTrace("CFrame: cannot open the X display");
        return nullptr;
    }
    ErrorSlot* slot = registerDisplay(display);
    if (!slot) {
        debugTrace("CFrame: too many editor windows");
        XCloseDisplay(display);
        return nullptr;
    }
    auto window = std::make_unique<X11Window>(frame, display, slot);
    if (!window->create(static_cast<Window>(reinterpret_cast<uintptr_t>(parent)))) return nullptr;
    return window;
}

} // namespace k27::kit
