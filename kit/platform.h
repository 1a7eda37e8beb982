// The small interface between a CFrame and the window system it shows on.
//
// Two implementations: X11 (a child window of the host's window on an own
// Display connection, drawn from the frame's offscreen image) and offscreen
// (no window; tests inject events straight into the frame). Internal to the
// kit.
#pragma once

#include <memory>

#include "kit/ctypes.h"

class CFrame;

namespace k27::kit {

class FileDialog;
class PopupMenu;

class PlatformWindow {
  public:
    virtual ~PlatformWindow() = default;
    // Shows the area r (frame coordinates) of the frame's image.
    virtual void show(const CRect& r) = 0;
    // The frame's scale changed: the window takes the image's new size.
    virtual void resize() = 0;
    // Delivers every pending window event to the frame; never blocks.
    virtual void pollEvents() = 0;
    // Takes the keyboard focus for a text field (true) or gives it back.
    virtual void setKeyboardFocus(bool take) = 0;
    // Shows a pop-up (its place in frame coordinates is popup.frameRect());
    // false when it cannot be shown.
    virtual bool openPopup(PopupMenu& popup) = 0;
    // The pop-up's picture changed.
    virtual void showPopup(PopupMenu& popup) = 0;
    virtual void closePopup() = 0;
    // Shows a file dialog in a window of its own (X11: a top-level window,
    // transient for the host's); false when it cannot be shown.
    virtual bool openDialog(FileDialog& dialog) = 0;
    // The dialog's picture changed.
    virtual void showDialog(FileDialog& dialog) = 0;
    virtual void closeDialog() = 0;
};

// Null when the window cannot be made (no display, bad parent); traces why.
std::unique_ptr<PlatformWindow> createX11Window(CFrame& frame, void* parent);
std::unique_ptr<PlatformWindow> createOffscreenWindow(CFrame& frame);

} // namespace k27::kit
