// CNotice: a short line of text that appears over the frame where the user
// acted, stays a few seconds (or until the next notice), then goes by itself.
// It takes no mouse input: what lies under it still works.
//
// UI thread only.
#pragma once

#include <string>

#include "kit/cview.h"

class CNotice : public CView {
  public:
    static constexpr int32_t kShowTicks = 5000; // how long a notice stays (ms of kitTicks)

    CNotice(); // hidden until shown; add it last, so that it lies over every view
    // Shows `text` centred under `anchor` (frame coordinates), kept inside the frame.
    void show(const std::string& text, const CPoint& anchor);
    void hide();
    const std::string& getText() const { return text; }

    void draw(CDrawContext* context) override;
    void onIdle() override; // hides the notice when its time is up

  private:
    std::string text;
    int32_t shownAt = 0;
};
