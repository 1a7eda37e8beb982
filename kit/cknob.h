// CKnob: a rotary control drawn as a cap bitmap with a handle bitmap.
//
// Drawing: the cap (with transparency when transparency is on), then the
// handle centred on the point of the value: angle a = startAngle + v *
// rangeAngle for the normalized value v, point = (r + cos(a)(r - inset) + 0.5,
// r - sin(a)(r - inset) + 0.5) truncated, relative to the top-left corner, r
// being half the knob's width. The defaults (start 5π/4, range -3π/2) put 0 at
// the lower left, 0.5 at the top and 1 at the lower right.
//
// Mouse: a left-button drag changes the value continuously and reports each
// change, framed by beginEdit/endEdit. In linear mode (the editor's knob mode
// 2, or Alt held at the press) the value moves by the upward plus rightward
// travel of the pointer, the full range over 200 pixels (200 x zoom factor
// while Shift is held; pressing or releasing Shift mid-drag changes the speed
// from the pointer's position on). In the circular
// modes the value follows the pointer's angle around the centre (mode 0) or
// moves by the change of that angle (mode 1). Control + left button sets the
// default value.
//
// Wheel: one notch (distance 1) moves the value by the wheel increment x 1/50
// of the range, x 1/500 with Shift. A burst of notches is one gesture:
// beginEdit at the first notch that changes the value, endEdit at the first
// idle at least kWheelQuietTicks after the last notch (kit ticks), or when a
// drag starts or the knob leaves its frame.
#pragma once

#include "kit/cview.h"

class CKnob : public CControl {
  public:
    CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
          CBitmap* handle, const CPoint& offset = CPoint());
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const int32_t& buttons) override;
    void onIdle() override;    // ends a wheel gesture after a quiet period
    void onRemoved() override; // ends an open wheel gesture

    static constexpr float kWheelNotch = 1.0f / 50.0f;      // of the range, per notch
    static constexpr float kFineWheelNotch = 1.0f / 500.0f; // the same with Shift
    static constexpr int32_t kWheelQuietTicks = 300;        // ms without a notch ends a burst
    bool isWheelGestureOpen() const { return wheelGesture; }
    // A drag in progress that follows the pointer's angle (not a linear one).
    bool isDraggingAround() const { return dragging && !linear; }

    void setInsetValue(CCoord v) { inset = v; }
    CCoord getInsetValue() const { return inset; }
    void setStartAngle(float a) { startAngle = a; }
    float getStartAngle() const { return startAngle; }
    void setRangeAngle(float a) { rangeAngle = a; }
    float getRangeAngle() const { return rangeAngle; }
    void setZoomFactor(float f) { zoomFactor = f; }
    float getZoomFactor() const { return zoomFactor; }
    void setHandleBitmap(CBitmap* bitmap);
    CBitmap* getHandleBitmap() const { return pHandle; }

    // The handle's centre for value v, relative to the knob's top-left corner.
    CPoint handlePoint(float v) const;
    // The value whose angle points at `where` (frame coordinates), bounded.
    float valueFromPoint(const CPoint& where) const;

  protected:
    CBitmap* pHandle = nullptr;
    CPoint offset;
    CCoord inset = 3;
    float startAngle;
    float rangeAngle;
    float zoomFactor = 1.5f;

  private:
    float angleOf(const CPoint& where) const;
    void endWheelGesture();
    bool wheelGesture = false;
    int32_t lastNotchTick = 0;
    // Drag state
    bool dragging = false;
    bool linear = false;
    int32_t dragButtons = 0;
    CPoint firstPoint;
    float entryValue = 0.0f;
    float coef = 0.0f;
    float lastDiff = 0.0f;
    float lastAngle = 0.0f;
};
