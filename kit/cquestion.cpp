/*
 * Implements a modal yes/no question box over a frame. ask sizes and centres the box from the
 * number of wording lines, then adds it as the frame's modal and focus view. Clicks on the two
 * buttons, or Return, Enter and Escape, funnel into answer. answer runs once: it takes the
 * callback, removes the view from the frame (which may delete it), and only then calls the
 * callback with the choice.
 */
#include "kit/cquestion.h"

#include <algorithm>

#include "kit/cdrawcontext.h"
#include "kit/cframe.h"
#include "kit/dialog_style.h"

using namespace k27::kit::style;

namespace {
constexpr CCoord kWidth = 380;
constexpr CCoord kPadding = 14;
constexpr CCoord kLineHeight = 18;
} // namespace

CQuestion::CQuestion(const CRect& r, Wording w, Answer a)
    : CView(r), wording(std::move(w)), onAnswer(std::move(a)) {}

CQuestion* CQuestion::ask(CFrame& frame, Wording wording, Answer answer) {
    // Only one modal view at a time: while another is up, no question is created and the caller
    // gets nullptr.
    if (frame.getModalView() != nullptr) return nullptr;
    const auto lines = static_cast<CCoord>(std::max<size_t>(1, wording.lines.size()));
    // With two lines the height is 14 + 36 + 14 + kButtonHeight + 14; an empty wording still
    // reserves one line.
    const CCoord height = kPadding + lines * kLineHeight + kPadding + kButtonHeight + kPadding;
    const CRect& all = frame.getViewSize();
    const CCoord left = all.left + (all.width() - kWidth) / 2;
    // The top is kept at 0 or below when the frame is shorter than the box, but the left is not
    // clamped for a frame narrower than 380.
    const CCoord top = all.top + std::max<CCoord>(0, (all.height() - height) / 2);
    auto* question = new CQuestion(CRect(left, top, left + kWidth, top + height),
                                   std::move(wording), std::move(answer));
    // Focus is cleared before the view is added, so an editor that commits on losing focus
    // finishes before the question takes over.
    frame.setFocusView(nullptr); // a text field being edited commits first
    frame.addView(question);
    frame.setModalView(question);
    frame.setFocusView(question); // the keys come here
    return question;
}

CRect CQuestion::buttonRect(bool goAhead) const {
    const CCoord right = size.right - kPadding, bottom = size.bottom - kPadding;
    // The go-ahead button sits at the bottom right, and the keep button sits to its left with a
    // gap of 7.
    const CCoord offset = goAhead ? 0 : kButtonWidth + kPadding / 2;
    return CRect(right - offset - kButtonWidth, bottom - kButtonHeight, right - offset, bottom);
}

void CQuestion::answer(bool goAhead) {
    // The guard makes a second answer (for example, a key after a click) do nothing.
    if (answered) return;
    answered = true;
    // The callback is moved to a local before removeView, because the view and its members may be
    // destroyed by then.
    Answer call = std::move(onAnswer);
    if (CFrame* f = frame) {
        f->setModalView(nullptr);
        f->removeView(this); // the frame's reference goes: `this` may be deleted now
    }
    if (call) call(goAhead);
}

void CQuestion::draw(CDrawContext* context) {
    if (context == nullptr) return;
    context->setFillColor(kPanelColour);
    context->fillRect(size);
    context->setLineWidth(2);
    context->setFrameColor(kBorderColour);
    context->frameRect(size);
    context->setLineWidth(1);
    context->setFont(kSystemFont);
    context->setFontColor(kBlackCColor);
    CRect line(size.left + kPadding, size.top + kPadding, size.right - kPadding,
               size.top + kPadding + kLineHeight);
    // Each wording line is drawn 18 pixels below the previous one, starting inside the padding.
    for (const std::string& text : wording.lines) {
        context->drawString(text.c_str(), line, false, kLeftText);
        line.offset(0, kLineHeight);
    }
    drawButton(*context, buttonRect(false), wording.keep.c_str(), false);
    drawButton(*context, buttonRect(true), wording.goAhead.c_str(), true);
}

CMouseEventResult CQuestion::onMouseDown(CPoint& where, const int32_t& buttons) {
    // Non-left presses are swallowed, so they do not reach views under the modal box.
    if (!(buttons & kLButton)) return kMouseEventHandled;
    if (buttonRect(true).pointInside(where))
        answer(true); // nothing of `this` is touched after an answer
    else if (buttonRect(false).pointInside(where))
        answer(false);
    return kMouseEventNotHandled; // no drag to follow
}

int32_t CQuestion::onKeyDown(const CKeyCode& key) {
    if (key.virt == kVKeyReturn || key.virt == kVKeyEnter) {
        answer(true);
        return 1;
    }
    if (key.virt == kVKeyEscape) {
        answer(false);
        return 1;
    }
    // Every key is consumed, even unbound ones, so none reaches other views while the question is
    // up.
    return 1; // the question keeps the keys while it is up
}
