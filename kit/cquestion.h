// CQuestion: a question over the frame that waits for its answer before
// something the user cannot take back (a few lines of text, and two buttons:
// one that keeps things as they are, one that goes ahead).
//
// While it is up it is the frame's modal view: a press inside it works its
// buttons, a press elsewhere in the frame does nothing. It holds the keyboard
// focus: Return or Enter goes ahead, Escape keeps. The answer reaches its
// callback once, after the question has left the frame (the callback may ask
// again). Closing the frame drops an open question without a call.
//
// UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/cview.h"

class CQuestion : public CView {
  public:
    using Answer = std::function<void(bool goAhead)>;
    struct Wording {
        std::vector<std::string> lines; // the question, one string per line
        std::string keep = "Cancel";    // the button that changes nothing
        std::string goAhead = "OK";     // the button that goes ahead
    };

    // Puts the question up in the middle of `frame`. Null, and no call, when
    // another modal view is up already.
    static CQuestion* ask(CFrame& frame, Wording wording, Answer answer);

    const Wording& getWording() const { return wording; }
    // Where a button lies (frame coordinates).
    CRect buttonRect(bool goAhead) const;
    // Answers as the buttons do; the question leaves the frame (and may be
    // deleted) before the callback runs.
    void answer(bool goAhead);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    int32_t onKeyDown(const CKeyCode& key) override;

  private:
    CQuestion(const CRect& size, Wording wording, Answer answer);

    Wording wording;
    Answer onAnswer;
    bool answered = false;
};
