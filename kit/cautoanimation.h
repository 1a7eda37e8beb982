// CAutoAnimation: shows one frame of a bitmap strip.
//
// The value is the pixel offset of the frame in the strip (frame index x
// heightOfOneImage). Drawing shows that frame while the window is opened and
// nothing otherwise. A left click toggles the window and reports.
#pragma once

#include "kit/cview.h"

class CAutoAnimation : public CControl {
  public:
    CAutoAnimation(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                   CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint());
    ~CAutoAnimation() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    void openWindow();
    void closeWindow();
    bool isWindowOpened() const { return windowOpened.load(std::memory_order_relaxed); }
    void nextPixmap();     // value += heightOfOneImage, wrapping to 0
    void previousPixmap(); // value -= heightOfOneImage, wrapping to the last frame
    int32_t getSubPixmaps() const { return subPixmaps; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }

  protected:
    CPoint offset;
    int32_t subPixmaps;
    CCoord heightOfOneImage;
    std::atomic<bool> windowOpened{false};
};
