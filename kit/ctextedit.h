// CTextEdit: a text field that opens an edit box when clicked.
//
// Closed, it draws like a CParamDisplay showing its text. A left click (mouse
// input on) opens the edit box over the field holding the current text, all
// of it selected, and takes the keyboard focus (on X11 also the X input
// focus, given back when the box closes). Typing replaces the selection or
// inserts at the caret; Backspace, Delete, Left, Right, Home and End edit and
// move. Enter, or a loss of focus (a press elsewhere, the window losing the
// focus), closes the box, keeps the typed text and reports to the listener;
// Escape closes it and keeps the old text without a report.
//
// A maximum length (setMaxLength) refuses typing beyond it; the edit box
// scrolls its text sideways so that the caret always stays inside the box.
#pragma once

#include <string>

#include "kit/atomic_text.h"
#include "kit/cparamdisplay.h"

class CTextEdit : public CParamDisplay {
  public:
    static constexpr size_t kMaxText = 256; // including the terminating zero

    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag,
              const char* text = nullptr, CBitmap* background = nullptr, int32_t style = 0);
    ~CTextEdit() override;

    // The field's text (any thread); at most kMaxText - 1 characters.
    virtual void setText(const char* text);
    // Copies the text into out (kMaxText bytes).
    virtual void getText(char* out) const;
    std::string getText() const;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    int32_t onKeyDown(const CKeyCode& key) override;
    void takeFocus() override;                             // opens the edit box
    void looseFocus() override;                            // commits and closes it
    void drawFocusOverlay(CDrawContext* context) override; // the open edit box

    // The most characters typing may give the field (1 .. kMaxText - 1).
    // Typing beyond is refused; a longer text already set is kept until edited.
    void setMaxLength(size_t length);
    size_t getMaxLength() const { return maxLength; }

    bool isEditing() const { return editing; }
    // Closes the box: commit keeps the typed text and reports it.
    void endEditing(bool commit);

    // The edit box's state (UI thread; for drawing and tests).
    const std::string& getEditText() const { return editText; }
    size_t getCaret() const { return caret; }
    bool hasSelection() const { return selectAll; }
    // How far the edit box's text is scrolled left, in pixels (as last drawn).
    CCoord getScroll() const { return scroll; }

  protected:
    // Draws the open edit box (white box, black frame, text, selection,
    // caret). The frame draws it over every view while the field edits, so a
    // derived draw() need not care about it.
    virtual void drawEditBox(CDrawContext* context);
    CRect editBoxRect() const { return size; }

  private:
    void insertText(const char* utf8);
    size_t caretFromX(CCoord x);
    // Scrolls so that the caret lies inside the box, and no further than the
    // text needs; returns the x of the text's start.
    CCoord scrollToCaret(CDrawContext* context);

    k27::kit::AtomicText<kMaxText> text;
    bool editing = false;
    bool cancelled = false;
    std::string editText;
    size_t caret = 0;
    bool selectAll = false;
    size_t maxLength = kMaxText - 1;
    CCoord scroll = 0;
};
