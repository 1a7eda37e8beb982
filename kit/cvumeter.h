// CVuMeter: a vertical level column from an unlit and a lit bitmap.
//
// Drawing: the value is bounded to 0..1; displayed = max(value, previous
// displayed - decrease step) becomes the new previous; n = int((1 - displayed)
// x height + 0.5) rows at the top come from the unlit bitmap, the rest from
// the lit one. So a falling level drops by one step per redraw.
#pragma once

#include "kit/cview.h"

class CVuMeter : public CControl {
  public:
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
             int32_t style = kVertical);
    ~CVuMeter() override;

    void draw(CDrawContext* context) override;
    void setDecreaseStepValue(float step) { decreaseValue = step; }
    float getDecreaseStepValue() const { return decreaseValue; }
    // The displayed level of the last redraw (UI thread).
    float getOldValue() const { return oldValue; }
    void setOldValue(float v) { oldValue = v; }
    // Unlit rows of the last redraw.
    int32_t getUnlitRows() const { return unlitRows; }
    int32_t getNbLed() const { return nbLed; }

  protected:
    CBitmap* onBitmap = nullptr;
    CBitmap* offBitmap = nullptr;
    int32_t nbLed = 0;
    int32_t meterStyle = kVertical;
    float decreaseValue = 0.1f;
    float oldValue = 0.0f;
    int32_t unlitRows = 0;
};
