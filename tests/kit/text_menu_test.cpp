// Text fields and option menus: editing, committing, cancelling, and the
// value a menu choice reports.
#include <cstring>
#include <thread>

#include "kit_test_support.h"

using namespace kittest;
namespace off = k27::kit::offscreen;

namespace {

// Fixture with two text fields in one frame, tags 2000 and 2001, both reporting to the fixture's
// listener, so a report's tag shows which field committed.
class TextEditTest : public OffscreenFrameTest {
  protected:
    void SetUp() override {
        OffscreenFrameTest::SetUp();
        // The field spans x 20..80 and y 20..34, so the clicks at (30, 25) land in it; the other
        // field spans y 60..74 and is clicked at (30, 65).
        field = add(new CTextEdit(CRect(20, 20, 80, 34), &listener, 2000, "100"));
        other = add(new CTextEdit(CRect(20, 60, 80, 74), &listener, 2001, "abc"));
    }
    CTextEdit* field = nullptr;
    CTextEdit* other = nullptr;
};

} // namespace

TEST_F(TextEditTest, ClickOpensTheBoxWithTheTextSelectedAndEnterCommitsTheTyping) {
    off::click(frame, 30, 25);
    EXPECT_TRUE(frame->isEditing());
    EXPECT_EQ(frame->getFocusView(), field);
    EXPECT_EQ(field->getEditText(), "100");
    EXPECT_TRUE(field->hasSelection());
    // The box is drawn over the field: white with a black frame.
    EXPECT_EQ(pixel(20, 20), 0x000000u);
    off::typeText(frame, "150");
    // getText keeps the committed value while getEditText holds what the open box shows; only the
    // commit copies the typing over and sends the one report.
    EXPECT_EQ(field->getText(), "100") << "nothing is kept before the commit";
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_EQ(off::pressKey(frame, kVKeyReturn), 1);
    EXPECT_FALSE(frame->isEditing());
    EXPECT_EQ(field->getText(), "150");
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 2000);
    // pressKey returns 1 when the open box took Return, and -1 here because no box is open to take
    // the key.
    EXPECT_EQ(off::pressKey(frame, kVKeyBack), -1) << "keys go nowhere once closed";
}

TEST_F(TextEditTest, EscapeCancelsWithoutReport) {
    off::click(frame, 30, 25);
    off::typeText(frame, "999");
    // Escape drops the typed "999": the field keeps "100" and the listener gets no report.
    off::pressKey(frame, kVKeyEscape);
    EXPECT_FALSE(frame->isEditing());
    EXPECT_EQ(field->getText(), "100");
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(TextEditTest, APressElsewhereCommitsAndMayOpenAnotherField) {
    off::click(frame, 30, 25);
    off::typeText(frame, "7");
    // One click commits the first field with a report tagged 2000 and also opens the second field,
    // which takes the focus.
    off::click(frame, 30, 65); // into the other field
    EXPECT_EQ(field->getText(), "7");
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 2000);
    EXPECT_EQ(frame->getFocusView(), other);
    // (250, 150) lies outside both fields, so nothing opens; the second field commits its
    // unchanged "abc" and still reports, which brings the count to 2.
    off::click(frame, 250, 150); // empty area: commits, nothing opens
    EXPECT_FALSE(frame->isEditing());
    EXPECT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(other->getText(), "abc");
}

TEST_F(TextEditTest, EditingKeys) {
    struct Case {
        const char* name;
        std::vector<CKeyCode> keys;
        const char* expected;
    };
    // v makes a key event with only a virtual key and no character; ch makes one with only a
    // character and kVKeyNone.
    auto v = [](CVirtualKey k) { return CKeyCode{0, k, 0}; };
    auto ch = [](char c) { return CKeyCode{c, kVKeyNone, 0}; };
    // Each case starts from "100" with everything selected. For example, End puts the caret after
    // the last '0' and Backspace removes it, giving "10"; Right ends the selection with the caret
    // at 3, two Lefts bring it to 1, and '.' gives "1.00".
    const Case cases[] = {
        {"typing replaces the selection", {ch('4'), ch('2')}, "42"},
        {"backspace clears the selection", {v(kVKeyBack), ch('x')}, "x"},
        {"end then backspace", {v(kVKeyEnd), v(kVKeyBack)}, "10"},
        {"left keeps the text, caret at the start", {v(kVKeyLeft), ch('-')}, "-100"},
        {"home, delete", {v(kVKeyEnd), v(kVKeyHome), v(kVKeyDelete)}, "00"},
        {"right, left twice, insert", {v(kVKeyRight), v(kVKeyLeft), v(kVKeyLeft), ch('.')}, "1.00"},
        {"control characters are not text", {v(kVKeyEnd), CKeyCode{7, kVKeyNone, 0}}, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case committed its own result, so the text is reset, and the click selects
        // all of it again.
        field->setText("100");
        off::click(frame, 30, 25);
        for (const CKeyCode& k : c.keys)
            off::key(frame, k);
        // Enter commits just as Return does.
        off::pressKey(frame, kVKeyEnter);
        EXPECT_EQ(field->getText(), c.expected);
    }
}

TEST_F(TextEditTest, TextIsBoundedAndSafeToSetFromAnotherThread) {
    // A 400-character text is cut down to kMaxText - 1 characters.
    std::string longText(400, 'x');
    field->setText(longText.c_str());
    EXPECT_EQ(field->getText().size(), CTextEdit::kMaxText - 1);
    // The writer alternates between two whole strings while this thread reads, so every read must
    // be exactly one of them.
    std::thread writer([this] {
        for (int i = 0; i < 2000; ++i)
            field->setText(i % 2 ? "aaaaaaaa" : "bb");
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string t = field->getText();
        // The third alternative covers reads made before the writer's first setText, while the
        // cut-down long text is still there.
        ASSERT_TRUE(t == "aaaaaaaa" || t == "bb" || t.size() == CTextEdit::kMaxText - 1) << t;
    }
    writer.join();
}

TEST_F(TextEditTest, MaximumLengthRefusesTypingBeyondIt) {
    field->setMaxLength(5);
    struct Case {
        const char* start;
        const char* keys; // after the click (all selected); '<' is Backspace, '^' Home
        const char* expected;
    };
    // With a limit of 5: "100" plus End and "123456" has room for only two digits, giving "10012".
    // "abcde" refuses 'f', Backspace leaves "abcd", and 'g' fits. In the last case Backspace
    // leaves "abcdef", still six characters, so 'x' is refused.
    const Case cases[] = {
        {"100", "abcdefgh", "abcde"}, // typing replaces the selection, then stops
        {"100", ">123456", "10012"},  // '>' = End: appends up to the limit
        {"abcde", ">f<g", "abcdg"},   // full, refused, room again after Backspace
        {"abcdefg", ">", "abcdefg"},  // a longer text set from outside stays until edited
        {"abcdefg", "><x", "abcdef"}, // and takes no more than it holds once shortened
    };
    for (const Case& c : cases) {
        // The start texts repeat between cases, so the key string labels each case.
        SCOPED_TRACE(c.keys);
        field->setText(c.start);
        off::click(frame, 30, 25);
        for (const char* k = c.keys; *k; ++k) {
            if (*k == '<')
                off::pressKey(frame, kVKeyBack);
            else if (*k == '>')
                off::pressKey(frame, kVKeyEnd);
            else
                off::key(frame, CKeyCode{*k, kVKeyNone, 0});
        }
        off::pressKey(frame, kVKeyReturn);
        EXPECT_EQ(field->getText(), c.expected);
    }
}

TEST_F(TextEditTest, TheEditBoxScrollsToKeepTheCaretInside) {
    // A text wider than the box ending in spaces: scrolled to the caret, the box shows only
    // the spaces; back at the start it shows the x's.
    const CRect inner(21, 21, 79, 33);
    // Counts pixels whose low byte is below 0x80 inside the box. inner stays one pixel in from the
    // field, so the black frame is not counted.
    const auto inkInside = [&] {
        int dark = 0;
        for (int y = inner.top; y < inner.bottom; ++y)
            for (int x = inner.left; x < inner.right; ++x)
                if ((pixel(x, y) & 0xFF) < 0x80) ++dark;
        return dark;
    };
    off::click(frame, 30, 25);
    off::typeText(frame, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx                         ");
    // Only spaces are visible, so any ink is the caret, one line at most inner.height() (12)
    // pixels tall.
    EXPECT_LE(inkInside(), inner.height()) << "at most the caret's line";
    EXPECT_GT(field->getScroll(), 0);
    off::pressKey(frame, kVKeyHome);
    // More ink than three caret lines means the x's are drawn.
    EXPECT_GT(inkInside(), 3 * inner.height()) << "the x's show again";
    EXPECT_EQ(field->getScroll(), 0);
    off::pressKey(frame, kVKeyEnd);
    EXPECT_LE(inkInside(), inner.height());
    // Deleting from the end scrolls back as the text shrinks.
    inkInside();
    // The typed text is 30 x's plus 25 spaces, 55 characters in all; 50 Backspaces leave five x's.
    for (int i = 0; i < 50; ++i)
        off::pressKey(frame, kVKeyBack);
    EXPECT_EQ(field->getEditText(), "xxxxx");
    pixel(0, 0); // redraws
    // Five x's fit in the box, so the scroll is back at 0.
    EXPECT_EQ(field->getScroll(), 0);
}

namespace {

// Fixture whose menus sit at x 100..141, y 10..24 with tag 1005, so clicks at (110, 15) open them;
// makeMenu adds the entries in the given order.
class MenuTest : public OffscreenFrameTest {
  protected:
    COptionMenu* makeMenu(std::initializer_list<const char*> entries, int32_t style = 0) {
        auto* menu =
            add(new COptionMenu(CRect(100, 10, 141, 24), &listener, 1005, nullptr, nullptr, style));
        for (const char* e : entries)
            menu->addEntry(e);
        return menu;
    }
};

} // namespace

TEST_F(MenuTest, ChoosingAnEntryReportsItsIndexCountingSeparators) {
    // Indices count the "-" separators: Load Bank 0, Save Bank 1, separator 2, Load Program 3,
    // separator 4, Factory 5.
    COptionMenu* menu = makeMenu({"Load Bank", "Save Bank", "-", "Load Program", "-", "Factory"});
    off::click(frame, 110, 15);
    ASSERT_TRUE(off::popupOpen(frame));
    // Picking a separator fails and leaves the popup open, so the next choice still works.
    EXPECT_FALSE(off::choosePopupEntry(frame, 2)) << "a separator cannot be chosen";
    EXPECT_TRUE(off::choosePopupEntry(frame, 5));
    EXPECT_FALSE(off::popupOpen(frame));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 1005);
    // The reported value is the raw index, separators included.
    EXPECT_FLOAT_EQ(listener.reports[0].value, 5.0f);
    EXPECT_EQ(menu->getCurrent(), 5);
    EXPECT_EQ(menu->getLastResult(), 5);
}

TEST_F(MenuTest, APressOutsideOrEscapeClosesThePopupWithoutReport) {
    makeMenu({"a", "b"});
    off::click(frame, 110, 15);
    ASSERT_TRUE(off::popupOpen(frame));
    off::click(frame, 280, 190);
    EXPECT_FALSE(off::popupOpen(frame));
    off::click(frame, 110, 15);
    // Escape is taken by the open popup (return value 1) and closes it without a report.
    EXPECT_EQ(off::pressKey(frame, kVKeyEscape), 1);
    EXPECT_FALSE(off::popupOpen(frame));
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(MenuTest, ReleaseAfterDraggingOntoAnEntryChoosesIt) {
    makeMenu({"a", "b", "c"});
    // Press, drag and release with no separate click: the press opens the popup and the release
    // over entry 1 chooses it.
    off::mouseDown(frame, 110, 15);
    const CRect b = off::popupEntryRect(frame, 1);
    off::mouseMoved(frame, b.left + 5, b.top + 5);
    off::mouseUp(frame, b.left + 5, b.top + 5);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 1.0f);
}

TEST_F(MenuTest, ColumnsOfNEntriesAndACheckMarkOnTheCurrentEntry) {
    COptionMenu* menu = add(new COptionMenu(CRect(100, 10, 141, 24), &listener, 1005, nullptr,
                                            nullptr, kCheckStyle | kNoTextStyle));
    char name[32];
    for (int i = 0; i < 128; ++i) {
        std::snprintf(name, sizeof name, "  Program %d", i + 1);
        menu->addEntry(name);
    }
    // 128 entries in columns of 32 make four columns; entry 32 starts the second column and entry
    // 96 the fourth.
    menu->setNbItemsPerColumn(32);
    // With kCheckStyle the current entry, 40, gets the check mark.
    menu->setCurrent(40);
    off::click(frame, 110, 15);
    ASSERT_TRUE(off::popupOpen(frame));
    const CRect e0 = off::popupEntryRect(frame, 0), e31 = off::popupEntryRect(frame, 31),
                e32 = off::popupEntryRect(frame, 32), e96 = off::popupEntryRect(frame, 96);
    EXPECT_EQ(e0.left, e31.left);
    EXPECT_GT(e31.top, e0.top);
    EXPECT_GE(e32.left, e0.right) << "entry 32 starts the second column";
    EXPECT_EQ(e32.top, e0.top);
    EXPECT_GT(e96.left, e32.left);

    // The check mark: dark pixels in the check column of entry 40 only.
    cairo_surface_t* s = frame->getPopup()->getSurface();
    const CRect& popup = frame->getPopup()->frameRect();
    // Counts dark pixels in the first 14 pixels of an entry's row. The entry's frame coordinates
    // are turned into popup surface coordinates by subtracting the popup's origin, and each row is
    // read as 32-bit words through the stride.
    auto darkInCheckColumn = [&](const CRect& e) {
        cairo_surface_flush(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        int dark = 0;
        for (int y = e.top - popup.top; y < e.bottom - popup.top; ++y)
            for (int x = e.left - popup.left; x < e.left - popup.left + 14; ++x)
                dark += (reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFF) < 0x80;
        return dark;
    };
    EXPECT_GT(darkInCheckColumn(off::popupEntryRect(frame, 40)), 3);
    EXPECT_EQ(darkInCheckColumn(off::popupEntryRect(frame, 41)), 0);
    // Entry 127, the last one in the fourth column, can still be chosen and reports 127.
    EXPECT_TRUE(off::choosePopupEntry(frame, 127));
    EXPECT_FLOAT_EQ(listener.reports.back().value, 127.0f);
}

TEST_F(MenuTest, DisabledMenuDoesNotOpen) {
    COptionMenu* menu = makeMenu({"a"});
    // With the mouse disabled, the click does not open the popup.
    menu->setMouseEnabled(false);
    off::click(frame, 110, 15);
    EXPECT_FALSE(off::popupOpen(frame));
}

// A question holds the frame until it is answered: presses outside it reach nothing and
// leave it the keys; it answers once, after it has left the frame.
TEST_F(TextEditTest, AQuestionHoldsTheFrameUntilItIsAnswered) {
    // Each case pairs one way of answering with the answer it should give; the keep button is
    // buttonRect(false).
    const struct {
        const char* how;
        void (*answer)(CFrame*, CQuestion*);
        bool goAhead;
    } cases[] = {
        {"Escape", [](CFrame* f, CQuestion*) { off::pressKey(f, kVKeyEscape); }, false},
        {"Return", [](CFrame* f, CQuestion*) { off::pressKey(f, kVKeyReturn); }, true},
        {"keep button",
         [](CFrame* f, CQuestion* q) {
             const CRect b = q->buttonRect(false);
             off::click(f, b.left + 4, b.top + 4);
         },
         false},
    };
    for (const auto& c : cases) {
        std::vector<bool> answers;
        CFrame* seen = nullptr;
        // The callback records the answer and whether the frame's modal view was already cleared
        // when it ran; seen equals the frame only in that case.
        CQuestion* q = CQuestion::ask(*frame, {{"Go ahead?"}, "Keep", "Go"}, [&](bool yes) {
            answers.push_back(yes);
            seen = frame->getModalView() == nullptr ? frame : nullptr;
        });
        ASSERT_NE(q, nullptr) << c.how;
        // While the first question is open, a second ask returns null.
        EXPECT_EQ(CQuestion::ask(*frame, {{"Another?"}}, [](bool) {}), nullptr)
            << "one question at a time";
        // The press on the field under the question is swallowed: the question keeps the focus and
        // no edit box opens.
        off::click(frame, 30, 25); // the text field under it
        EXPECT_EQ(frame->getFocusView(), q) << c.how << ": the field did not open";
        // The question takes the Left key, so pressKey returns 1.
        EXPECT_EQ(off::pressKey(frame, kVKeyLeft), 1) << "the question keeps the keys";
        c.answer(frame, q);
        ASSERT_EQ(answers.size(), 1u) << c.how;
        EXPECT_EQ(answers[0], c.goAhead) << c.how;
        EXPECT_EQ(seen, frame) << "answered after leaving the frame";
        EXPECT_EQ(frame->getFocusView(), nullptr);
        off::click(frame, 30, 25);
        EXPECT_TRUE(frame->isEditing()) << "the frame takes presses again";
        // Closes the edit box opened by the click above, so the next case starts with no focus
        // view.
        frame->setFocusView(nullptr);
    }
}
