// The offscreen platform: a frame drawn only into its image, with events
// injected by the caller. The same editor code runs in tests without an X
// server:
//
//   k27::kit::setDefaultPlatform(k27::kit::PlatformKind::Offscreen);
//   editor.open(nullptr);                          // builds the frame
//   k27::kit::offscreen::click(frame, 70, 66);
//   editor.idle();                                 // redraws what is dirty
//   k27::kit::offscreen::savePng(frame, "editor.png");
//
// The mouse functions use frame coordinates and CButton sets (kLButton is
// added where a press needs it). Each call is one event; call the editor's or
// the frame's idle() to redraw afterwards (the pixel functions do it).
#pragma once

#include <cstdint>

#include "kit/cframe.h"

namespace k27::kit::offscreen {

CMouseEventResult mouseDown(CFrame* frame, CCoord x, CCoord y, int32_t buttons = kLButton);
CMouseEventResult mouseMoved(CFrame* frame, CCoord x, CCoord y, int32_t buttons = kLButton);
CMouseEventResult mouseUp(CFrame* frame, CCoord x, CCoord y, int32_t buttons = kLButton);
// Press and release at one point.
void click(CFrame* frame, CCoord x, CCoord y, int32_t buttons = kLButton);
// Press at `from`, `steps` moves ending at `to`, release at `to`.
void drag(CFrame* frame, CPoint from, CPoint to, int32_t buttons = kLButton, int32_t steps = 4);
bool wheel(CFrame* frame, CCoord x, CCoord y, float distance, int32_t buttons = 0);

// Keys to the focused view: one key, a named key, or characters one by one.
int32_t key(CFrame* frame, const CKeyCode& code);
int32_t pressKey(CFrame* frame, CVirtualKey virt, int32_t modifiers = 0);
void typeText(CFrame* frame, const char* text);

// The frame's picture after a redraw of whatever is dirty.
// pixel answers 0xRRGGBB; savePng writes the frame's image (false on failure).
uint32_t pixel(CFrame* frame, CCoord x, CCoord y);
bool savePng(CFrame* frame, const char* path);
// A pixel of any RGB24 image (the frame's, a dialog's, a pop-up's) as 0xRRGGBB; 0 outside it.
uint32_t pixel(cairo_surface_t* image, CCoord x, CCoord y);

// The open pop-up menu, if any.
bool popupOpen(CFrame* frame);
CRect popupEntryRect(CFrame* frame, int32_t index); // frame coordinates; empty without
// Clicks entry `index` of the open pop-up (press and release on it); false
// when no pop-up is open or the index is not a selectable entry.
bool choosePopupEntry(CFrame* frame, int32_t index);
bool savePopupPng(CFrame* frame, const char* path);

// The open file dialog (frame->getFileDialog()) takes its events through its
// own methods, in its pixels; its result reaches the caller at the frame's
// next idle(). This writes its picture (false when none is open).
bool saveFileDialogPng(CFrame* frame, const char* path);

} // namespace k27::kit::offscreen
