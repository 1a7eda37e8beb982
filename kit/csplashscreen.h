// CSplashScreen: a click area that opens a picture as the frame's modal view.
//
// Closed, it draws nothing and its rectangle is the click area. A left click
// opens it: value 1, its rectangle becomes `toDisplay`, it becomes the
// frame's modal view (so no other view gets presses) and it reports. A click
// on the open picture closes it: value 0, the click area again, the frame's
// modal view ends, the frame is redrawn, and it reports.
#pragma once

#include "kit/cview.h"

class CSplashScreen : public CControl {
  public:
    CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  const CRect& toDisplay, const CPoint& offset = CPoint());
    ~CSplashScreen() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    void unSplash(); // closes without a report

    bool isOpen() const { return getValue() != 0.0f; }
    const CRect& getDisplayRect() const { return toDisplay; }
    const CRect& getClosedRect() const { return keepSize; }

  protected:
    CRect toDisplay;
    CRect keepSize;
    CPoint offset;
};
