/*
 * Implements a transient notice view that takes no mouse input. show stores the text, sizes and
 * places the view under an anchor inside the frame, makes it visible and records the time. draw
 * paints it while visible. onIdle hides it once kShowTicks have passed since the last show, so a
 * new show restarts the countdown and replaces the text.
 */
#include "kit/cnotice.h"

#include <algorithm>

#include "kit/cdrawcontext.h"
#include "kit/cframe.h"
#include "kit/dialog_style.h"

namespace {
constexpr CCoord kHeight = 20;
constexpr CCoord kPadding = 8;
constexpr CColor kNoticeColour{255, 251, 222, 255};
} // namespace

CNotice::CNotice() : CView(CRect()) {
    setVisible(false);
    setMouseEnabled(false);
}

void CNotice::show(const std::string& shown, const CPoint& anchor) {
    text = shown;
    shownAt = kitTicks();
    // Without a frame or draw context to measure the text, the width falls back to 300.
    CCoord width = 300;
    if (frame != nullptr) {
        if (CDrawContext* context = frame->getDrawContext()) {
            context->setFont(kSystemFont);
            width = context->getStringWidth(text.c_str()) + 2 * kPadding;
        }
    }
    // The box is centred horizontally on the anchor, with its top edge at the anchor.
    CRect r(anchor.h - width / 2, anchor.v, anchor.h - width / 2 + width, anchor.v + kHeight);
    if (frame != nullptr) {
        CRect all = frame->getViewSize();
        // The frame area is shrunk by 4 on each side, so the notice keeps a small margin from the
        // frame's edges.
        all.inset(kPadding / 2, kPadding / 2);
        if (r.right > all.right) r.offset(all.right - r.right, 0);
        // The left clamp comes after the right clamp, so a notice wider than the frame ends up
        // left-aligned. For example, anchor x 10 and width 100 give left -40, which is shifted to
        // 4. Only the bottom is clamped vertically.
        if (r.left < all.left) r.offset(all.left - r.left, 0);
        if (r.bottom > all.bottom) r.offset(0, all.bottom - r.bottom);
    }
    setViewSize(r);
    setVisible(true);
    setDirty();
}

void CNotice::hide() {
    setVisible(false);
}

void CNotice::draw(CDrawContext* context) {
    // A hidden notice draws nothing even if it is asked to.
    if (context == nullptr || !isVisible()) return;
    context->setFillColor(kNoticeColour);
    context->fillRect(size);
    context->setFrameColor(k27::kit::style::kBorderColour);
    context->frameRect(size);
    context->setFont(kSystemFont);
    context->setFontColor(kBlackCColor);
    context->drawString(text.c_str(), size, false, kCenterText);
}

void CNotice::onIdle() {
    if (isVisible() && kitTicks() - shownAt >= kShowTicks) hide();
}
