/*
 * Implements the text field. While closed, draw() shows the stored text. Taking the focus copies
 * that text into editText, selects all of it and starts editing. Keys and clicks then change
 * editText, the caret and the selection. drawEditBox() paints that state over the frame and
 * updates the scroll, which caretFromX() later uses to map a click to a caret position.
 * endEditing() either stores editText and reports it, or drops it.
 */
#include "kit/ctextedit.h"

#include <cairo.h>

#include <algorithm>

#include "kit/cdrawcontext.h"
#include "kit/cframe.h"

namespace {
constexpr CCoord kEditMargin = 2; // pixels between the box's edge and its text
constexpr CColor kSelectionColour{99, 156, 206, 255};
} // namespace

CTextEdit::CTextEdit(const CRect& rect, CControlListener* l, int32_t t, const char* initial,
                     CBitmap* background, int32_t s)
    : CParamDisplay(rect, background, s) {
    // CParamDisplay's constructor takes no listener or tag, so they are set here.
    listener = l;
    tag = t;
    text.set(initial);
}

CTextEdit::~CTextEdit() = default;

void CTextEdit::setText(const char* t) {
    text.set(t);
    setDirty();
}

void CTextEdit::getText(char* out) const {
    text.get(out);
}

std::string CTextEdit::getText() const {
    // The buffer holds kMaxText bytes, which is enough because the stored text never exceeds
    // kMaxText - 1 characters plus its terminating zero.
    char buffer[kMaxText];
    text.get(buffer);
    return buffer;
}

void CTextEdit::draw(CDrawContext* context) {
    char buffer[kMaxText];
    text.get(buffer);
    drawText(context, buffer);
}

void CTextEdit::drawFocusOverlay(CDrawContext* context) {
    if (editing) drawEditBox(context);
}

// Example: a 100-pixel box gives visible = 95. With the caret at 120 and scroll 0, 120 - 0 > 95,
// so scroll becomes 25. A text width of 130 caps scroll at 35, so 25 stays, and the text starts at
// left + 2 - 25.
CCoord CTextEdit::scrollToCaret(CDrawContext* context) {
    context->setFont(fontID);
    const CRect box = editBoxRect();
    // The floor of 1 keeps the visible width positive in boxes narrower than the margins.
    const CCoord visible = std::max<CCoord>(box.width() - 2 * kEditMargin - 1, 1);
    const CCoord caretX = context->getStringWidth(editText.substr(0, caret).c_str());
    const CCoord textWidth = context->getStringWidth(editText.c_str());
    if (caretX - scroll > visible) scroll = caretX - visible;
    if (caretX < scroll) scroll = caretX;
    // Text deleted from the end: show as much of it as fits.
    scroll = std::max<CCoord>(0, std::min(scroll, textWidth - visible));
    return box.left + kEditMargin - scroll;
}

void CTextEdit::drawEditBox(CDrawContext* context) {
    const CRect box = editBoxRect();
    context->setDrawMode(kCopyMode);
    context->setFillColor(kWhiteCColor);
    context->fillRect(box);
    context->setFrameColor(kBlackCColor);
    context->frameRect(box);
    CRect inner = box;
    inner.inset(1, 1);
    // This must run before the caret is placed, because it updates the scroll that the caret's x
    // and later clicks depend on.
    const CCoord origin = scrollToCaret(context);
    const CCoord width = context->getStringWidth(editText.c_str());
    // The text is clipped to the inside of the box (and to the area being redrawn).
    const CRect outerClip = context->getClipRect();
    CRect clip = inner;
    // When the box lies outside the area being redrawn, bound() gives an all-zero rectangle, so
    // nothing is drawn.
    clip.bound(outerClip);
    context->setClipRect(clip);
    // The text may start left of the box when it is scrolled; the clip hides the part outside.
    const CRect textRect(origin, inner.top, origin + width + 1, inner.bottom);
    if (selectAll && !editText.empty()) {
        context->setFillColor(kSelectionColour);
        context->fillRect(textRect);
        context->setFontColor(kWhiteCColor);
    } else {
        context->setFontColor(kBlackCColor);
    }
    context->drawString(editText.c_str(), textRect, false, kLeftText);
    if (!selectAll) {
        // The caret is capped at the box's inner right edge so that it stays visible.
        const CCoord x = std::min(
            origin + context->getStringWidth(editText.substr(0, caret).c_str()), inner.right - 1);
        context->setFrameColor(kBlackCColor);
        context->moveTo(CPoint(x, inner.top + 1));
        context->lineTo(CPoint(x, inner.bottom - 2));
    }
    // Restores the caller's clip for the views drawn after this one.
    context->setClipRect(outerClip);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const int32_t& buttons) {
    if (!getMouseEnabled() || !(buttons & kLButton)) return kMouseEventNotHandled;
    // A click in an open box drops the selection and moves the caret to the nearest character
    // boundary.
    if (editing) {
        selectAll = false;
        caret = caretFromX(where.h);
        setDirty();
        return kMouseEventHandled;
    }
    // Going through the frame lets it move the focus away from the previous view. With no frame,
    // the field opens itself.
    if (frame)
        frame->setFocusView(this);
    else
        takeFocus();
    return kMouseEventHandled;
}

size_t CTextEdit::caretFromX(CCoord x) {
    // Without a drawing context nothing can be measured, so the caret goes to the end.
    if (!frame || !frame->getDrawContext()) return editText.size();
    CDrawContext* context = frame->getDrawContext();
    context->setFont(fontID);
    const CCoord origin = size.left + kEditMargin - scroll;
    size_t best = 0;
    CCoord bestDistance = std::abs(x - origin);
    // Measures each prefix and keeps the closest boundary. Because the comparison is strict, a tie
    // keeps the earlier boundary.
    for (size_t i = 1; i <= editText.size(); ++i) {
        const CCoord cx = origin + context->getStringWidth(editText.substr(0, i).c_str());
        const CCoord distance = std::abs(x - cx);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void CTextEdit::setMaxLength(size_t length) {
    // Example: 0 becomes 1 and 1000 becomes 255.
    maxLength = std::clamp<size_t>(length, 1, kMaxText - 1);
}

void CTextEdit::takeFocus() {
    // A second takeFocus() while editing keeps the caret and the typed text.
    if (editing) return;
    editing = true;
    editText = getText();
    caret = editText.size();
    selectAll = true;
    scroll = 0;
    setDirty();
}

void CTextEdit::looseFocus() {
    endEditing(true);
}

void CTextEdit::endEditing(bool commit) {
    if (!editing) return;
    editing = false;
    selectAll = false;
    if (commit) text.set(editText.c_str());
    // Releases the frame's focus only when this field still holds it.
    if (frame && frame->getFocusView() == this) frame->setFocusView(nullptr);
    setDirty();
    // The report comes after the text is stored and editing has ended, so the listener reads the
    // new text.
    if (commit) valueChanged();
}

void CTextEdit::insertText(const char* typed) {
    // Typing replaces a full selection.
    if (selectAll) {
        editText.clear();
        caret = 0;
        selectAll = false;
    }
    for (const char* p = typed; *p; ++p) {
        // Characters past maxLength are dropped; the ones before them are kept.
        if (editText.size() >= maxLength) break;
        editText.insert(editText.begin() + static_cast<std::ptrdiff_t>(caret), *p);
        ++caret;
    }
}

int32_t CTextEdit::onKeyDown(const CKeyCode& key) {
    // Returning -1 tells the caller the key was not used.
    if (!editing) return -1;
    switch (key.virt) {
    case kVKeyReturn:
    case kVKeyEnter:
        endEditing(true);
        return 1;
    case kVKeyEscape:
        endEditing(false);
        return 1;
    case kVKeyBack:
        // With everything selected, Backspace empties the text.
        if (selectAll) {
            editText.clear();
            caret = 0;
            selectAll = false;
        } else if (caret > 0) {
            editText.erase(--caret, 1);
        }
        break;
    case kVKeyDelete:
        if (selectAll) {
            editText.clear();
            caret = 0;
            selectAll = false;
        } else if (caret < editText.size()) {
            editText.erase(caret, 1);
        }
        break;
    case kVKeyLeft:
        // Left from a full selection puts the caret at the start.
        if (selectAll)
            caret = 0;
        else if (caret > 0)
            --caret;
        selectAll = false;
        break;
    case kVKeyRight:
        if (selectAll)
            caret = editText.size();
        else if (caret < editText.size())
            ++caret;
        selectAll = false;
        break;
    case kVKeyHome:
        caret = 0;
        selectAll = false;
        break;
    case kVKeyEnd:
        caret = editText.size();
        selectAll = false;
        break;
    default: {
        const int32_t c = key.character;
        // Control characters, 127 and values above 255 are not used, and nothing is redrawn.
        if (c < 32 || c == 127 || c > 255) return -1;
        const char typed[2] = {static_cast<char>(c), 0};
        insertText(typed);
        break;
    }
    }
    // Every key that is used marks the field for redraw, including caret moves.
    setDirty();
    return 1;
}
