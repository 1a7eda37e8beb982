// CHorizontalSwitch: a strip of frames chosen by the horizontal position of
// the pointer.
//
// Drawing: frame int(value x (subPixmaps - 1) + 0.5) of the strip (each
// heightOfOneImage rows), with transparency when transparency is on.
// Mouse: while the left button is held the value follows the pointer: k =
// int((x - left) / (bitmap width / positions)), value = k / (positions - 1)
// bounded to 0..1. The press always reports its value to the listener; moves
// report each new value.
#pragma once

#include "kit/cview.h"

class CHorizontalSwitch : public CControl {
  public:
    CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag,
                      int32_t subPixmaps, CCoord heightOfOneImage, int32_t iMaxPositions,
                      CBitmap* background, const CPoint& offset = CPoint());
    ~CHorizontalSwitch() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;

    int32_t getSubPixmaps() const { return subPixmaps; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    int32_t getMaxPositions() const { return iMaxPositions; }
    // The value of a pointer at x (frame coordinates), as a press would set it.
    float valueAt(CCoord x) const;

  protected:
    CPoint offset;
    int32_t subPixmaps;
    CCoord heightOfOneImage;
    int32_t iMaxPositions;

  private:
    bool tracking = false;
};
