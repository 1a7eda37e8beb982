// Knob, horizontal switch, meter, animation and splash screen: the behaviour
// the editor's controls build on.
#include <cmath>

#include "kit_test_support.h"

using namespace kittest;
namespace off = k27::kit::offscreen;

namespace {

// redBox finds the handle only by an exact match with kRed, so the cap's grey and white must never
// equal it. kCapGrey is what the disc shows wherever the handle does not cover it.
constexpr uint32_t kRed = 0xFF0000, kCapGrey = 0xD0D0D0;

// A cap (light grey disc on white) and a red handle.
CBitmap* capBitmap(int size) {
    // Pixels within distance c of the centre are grey and the rest white. For a 26 px cap c is
    // 12.5, so corner (0, 0), about 17.7 away, is white, and the transparent knob lets the
    // background through there.
    return makeBitmap(size, size, [size](int x, int y) -> uint32_t {
        const double c = (size - 1) / 2.0;
        return std::hypot(x - c, y - c) <= c ? kCapGrey : 0xFFFFFF;
    });
}

// The bounding box of red pixels inside r.
CRect redBox(CFrame* frame, const CRect& r) {
    CRect box;
    // Every pixel of r is read, top row first. Each red one is merged into box as a one-pixel
    // rectangle, so box ends as the smallest rectangle holding all of them.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (off::pixel(frame, x, y) == kRed) box.unite(CRect(x, y, x + 1, y + 1));
    return box;
}

// Knobs are drawn on the offscreen frame and checked by reading pixels back. listener collects
// value reports with their tags; owner supplies the knob mode and collects gestures, so tests
// clear or inspect both.
class KnobTest : public OffscreenFrameTest {
  protected:
    // The cap is as wide as r and the handle is a red square. forget drops this function's
    // references once the knob has been given both bitmaps. Wheel increment 1 and zoom factor 2
    // are the settings every knob test starts from; tests that need another increment set it
    // afterwards.
    CKnob* makeKnob(const CRect& r, int handleSize, int inset, int32_t tag = 7) {
        CBitmap* cap = capBitmap(r.width());
        CBitmap* handle = solidBitmap(handleSize, handleSize, kRed);
        auto* knob = new CKnob(r, &listener, tag, cap, handle, CPoint(0, 0));
        cap->forget();
        handle->forget();
        knob->setTransparency(true);
        knob->setInsetValue(inset);
        knob->setWheelInc(1.0f);
        knob->setZoomFactor(2.0f);
        return add(knob);
    }
};

} // namespace

// With size 26 and inset 4, the handle centre is at (7, 19) for 0, (13, 4) for 0.5 and (19, 19)
// for 1. The two ends mirror around column 13, and the top position lies inset rows below the
// edge. The 15 px knob follows the same pattern with 3.
TEST_F(KnobTest, HandleSitsLowerLeftTopAndLowerRightAtZeroHalfAndOne) {
    struct Case {
        int size, handle, inset;
        float value;
        CPoint point; // handle centre relative to the knob
    };
    const Case cases[] = {
        {26, 4, 4, 0.0f, {7, 19}}, {26, 4, 4, 0.5f, {13, 4}}, {26, 4, 4, 1.0f, {19, 19}},
        {15, 3, 3, 0.0f, {4, 11}}, {15, 3, 3, 0.5f, {8, 3}},  {15, 3, 3, 1.0f, {11, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " px at " << c.value);
        const CRect r(100, 60, 100 + c.size, 60 + c.size);
        CKnob* knob = makeKnob(r, c.handle, c.inset);
        knob->setValue(c.value);
        EXPECT_EQ(knob->handlePoint(c.value), c.point);
        const CRect box = redBox(frame, r);
        // The handle bitmap is centred on the handle point. For the first case its left edge is
        // 100 + 7 - 4 / 2 = 105.
        EXPECT_EQ(box.left, r.left + c.point.h - c.handle / 2);
        EXPECT_EQ(box.top, r.top + c.point.v - c.handle / 2);
        EXPECT_EQ(box.width(), c.handle);
        // The cap's white corners are transparent.
        EXPECT_EQ(pixel(r.left, r.top), kBackground);
        // Each case removes its knob so that the next case's red box holds only its own handle.
        frame->removeView(knob);
    }
}

TEST_F(KnobTest, LinearDragMovesByUpPlusRightTravelOver200PixelsOr400WithShift) {
    struct Case {
        int32_t knobMode;
        float start;
        int right, up;
        int32_t modifiers;
        float expected;
    };
    const Case cases[] = {
        {2, 0.0f, 0, 100, 0, 0.5f},  {2, 0.0f, 0, 100, kShift, 0.25f},
        {2, 0.0f, 40, 60, 0, 0.5f},  {0, 0.0f, 0, 100, kAlt, 0.5f},
        {2, 0.5f, 0, -100, 0, 0.0f}, {2, 0.5f, -30, -20, 0, 0.25f},
        {2, 0.6f, 0, 150, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.knobMode << " right " << c.right << " up "
                                        << c.up << " mods " << c.modifiers);
        // The knob takes its mode from owner, so the mode is set before each case's knob is made
        // and dragged.
        owner.knobMode = c.knobMode;
        owner.gestures.clear();
        listener.reports.clear();
        CKnob* knob = makeKnob(CRect(130, 120, 156, 146), 4, 4, 3);
        knob->setValue(c.start);
        // from is the knob's centre: ((130 + 156) / 2, (120 + 146) / 2).
        const CPoint from(143, 133);
        // Screen rows grow downwards, so travel up is subtracted from the row.
        off::drag(frame, from, CPoint(from.h + c.right, from.v - c.up), kLButton | c.modifiers, 5);
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-6);
        ASSERT_FALSE(listener.reports.empty());
        EXPECT_NEAR(listener.reports.back().value, c.expected, 1e-6);
        EXPECT_EQ(listener.reports.back().tag, 3);
        // owner records a begin as +(tag + 1) and an end as -(tag + 1). Tag 3 gives +4 then -4,
        // one pair per drag whatever its length.
        EXPECT_EQ(owner.gestures, (std::vector<int32_t>{+4, -4})) << "beginEdit/endEdit(3)";
        frame->removeView(knob);
    }
}

// Each move applies the rate in force at that moment to the travel since the previous move,
// starting from the knob's current value, rather than recomputing everything from the press point.
TEST_F(KnobTest, ShiftPressedMidDragContinuesAtHalfSpeedFromWhereTheKnobIs) {
    owner.knobMode = 2;
    CKnob* knob = makeKnob(CRect(130, 120, 156, 146), 4, 4);
    off::mouseDown(frame, 143, 133);
    off::mouseMoved(frame, 143, 83); // 50 up: 0.25
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-6);
    off::mouseMoved(frame, 143, -17, kLButton | kShift); // 100 more at 400 px
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-6);
    off::mouseMoved(frame, 143, -67); // Shift released: 50 more at 200 px
    EXPECT_NEAR(knob->getValue(), 0.75f, 1e-6);
    off::mouseUp(frame, 143, -67);
}

// The range sweeps 270 degrees, from lower left over the top to lower right, with straight up in
// the middle. Pointing left is 45 degrees past lower left, and 45 / 270 gives the sixth.
TEST_F(KnobTest, CircularModeFollowsThePointerAngle) {
    owner.knobMode = 0;
    CKnob* knob = makeKnob(CRect(130, 120, 156, 146), 4, 4);
    const CPoint centre(143, 133);
    off::mouseDown(frame, centre.h, centre.v);
    off::mouseMoved(frame, centre.h, centre.v - 30); // straight up
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5);
    off::mouseMoved(frame, centre.h + 20, centre.v + 20); // lower right
    EXPECT_NEAR(knob->getValue(), 1.0f, 1e-5);
    off::mouseMoved(frame, centre.h - 20, centre.v + 20); // lower left
    EXPECT_NEAR(knob->getValue(), 0.0f, 1e-5);
    off::mouseMoved(frame, centre.h - 30, centre.v); // left: a sixth of the range
    EXPECT_NEAR(knob->getValue(), 1.0f / 6.0f, 1e-5);
    off::mouseUp(frame, centre.h - 30, centre.v);
}

// A Control-click sends the default 0.5 as a single report. It is framed by one gesture for tag 5,
// recorded as +6 and -6.
TEST_F(KnobTest, ControlClickSetsTheDefault) {
    CKnob* knob = makeKnob(CRect(130, 120, 156, 146), 4, 4, 5);
    knob->setValue(0.3f);
    off::click(frame, 143, 133, kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 0.5f);
    EXPECT_EQ(owner.gestures, (std::vector<int32_t>{+6, -6}));
}

namespace {
// The kit's clock, stepped by the test.
int32_t fakeNow = 0;
// fakeNow changes only when a test advances it, so wheel gesture timing in these tests never
// depends on wall time.
int32_t fakeTicks() {
    return fakeNow;
}
class WheelTest : public KnobTest {
  protected:
    // The clock starts at 1000 and is installed after the base set-up. TearDown runs the base
    // tear-down before restoring the default source with nullptr, so anything done there still
    // reads fakeNow.
    void SetUp() override {
        KnobTest::SetUp();
        fakeNow = 1000;
        k27::kit::setTickSource(fakeTicks);
    }
    void TearDown() override {
        KnobTest::TearDown();
        k27::kit::setTickSource(nullptr);
    }
};
} // namespace

// With min -1 and max 1 the range is 2, and a notch moves increment * distance * 2 / 50. That is
// 0.04 per unit at increment 1, 3 * 0.5 * 0.04 = 0.06 in the third case, and 2 / 500 = 0.004 with
// Shift. Results past either end stop at -1 or 1.
TEST_F(WheelTest, ANotchIsAFiftiethOfTheRangeAtIncrementOneAndAFiveHundredthWithShift) {
    CKnob* knob = makeKnob(CRect(130, 120, 156, 146), 4, 4, 5);
    knob->setMin(-1.0f); // a range of 2
    struct Wheel {
        float increment, start, distance;
        int32_t modifiers;
        float expected;
    };
    const Wheel wheels[] = {{1.0f, 0.2f, 1.0f, 0, 0.24f},
                            {1.0f, 0.2f, -1.0f, kShift, 0.196f},
                            {0.5f, 0.2f, 3.0f, 0, 0.26f},
                            {1.0f, 0.99f, 1.0f, 0, 1.0f},
                            {1.0f, -0.99f, -2.0f, 0, -1.0f}};
    for (const Wheel& w : wheels) {
        knob->setWheelInc(w.increment);
        knob->setValue(w.start);
        // The return value says the knob took the wheel event.
        EXPECT_TRUE(off::wheel(frame, 143, 133, w.distance, w.modifiers));
        EXPECT_NEAR(knob->getValue(), w.expected, 1e-6);
    }
}

// Five notches of 1 / 50 each take 0.5 to 0.6 inside a single gesture.
TEST_F(WheelTest, ABurstOfNotchesIsOneGestureEndedByAQuietIdle) {
    CKnob* knob = makeKnob(CRect(130, 120, 156, 146), 4, 4, 5);
    knob->setValue(0.5f);
    for (int i = 0; i < 5; ++i) {
        off::wheel(frame, 143, 133, 1.0f);
        fakeNow += 100; // notches 100 ms apart, idles between them
        frame->idle();
    }
    EXPECT_EQ(owner.gestures, (std::vector<int32_t>{+6}));
    EXPECT_EQ(listener.reports.size(), 5u);
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-6);
    // The last notch came 100 ticks earlier. Adding kWheelQuietTicks - 101 leaves the gesture one
    // tick short of the quiet period; the next tick reaches it and ends the gesture.
    fakeNow += CKnob::kWheelQuietTicks - 101;
    frame->idle();
    EXPECT_EQ(owner.gestures.size(), 1u) << "still inside the quiet period";
    fakeNow += 1;
    frame->idle();
    EXPECT_EQ(owner.gestures, (std::vector<int32_t>{+6, -6}));

    // A notch that changes nothing opens no gesture; one at the end of the range extends an
    // open one.
    knob->setValue(0.99f);
    // 0.99 + 0.02 stops at 1, which is a change, so a third entry opens a gesture. The next notch
    // finds the knob at 1 and changes nothing, yet keeps the gesture open: 200 ticks after it the
    // gesture is still open, 300 ticks after it has ended.
    off::wheel(frame, 143, 133, 1.0f);
    fakeNow += 200;
    off::wheel(frame, 143, 133, 1.0f);
    fakeNow += 200;
    frame->idle();
    EXPECT_EQ(owner.gestures.size(), 3u);
    fakeNow += 100;
    frame->idle();
    EXPECT_EQ(owner.gestures.size(), 4u);
    // With no gesture open, a notch at 1 changes nothing and so opens none, however long the wait.
    off::wheel(frame, 143, 133, 1.0f);
    fakeNow += 1000;
    frame->idle();
    EXPECT_EQ(owner.gestures.size(), 4u);

    // A drag during a burst ends the burst's gesture first; removing the knob ends it too.
    knob->setValue(0.5f);
    // The notch opens a gesture and the click ends it before its own begin and end. The reverse
    // notch opens another, which removeView ends: six entries after the four already recorded.
    off::wheel(frame, 143, 133, 1.0f);
    off::click(frame, 143, 133);
    off::wheel(frame, 143, 133, -1.0f);
    frame->removeView(knob);
    EXPECT_EQ(owner.gestures, (std::vector<int32_t>{+6, -6, +6, -6, +6, -6, +6, -6, +6, -6}));
}

TEST_F(KnobTest, DisabledKnobIgnoresTheMouse) {
    CKnob* knob = makeKnob(CRect(130, 120, 156, 146), 4, 4);
    knob->setValue(0.3f);
    knob->setMouseEnabled(false);
    owner.knobMode = 2;
    off::drag(frame, CPoint(143, 133), CPoint(143, 33));
    off::click(frame, 143, 133, kLButton | kControl);
    off::wheel(frame, 143, 133, 1.0f);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.3f);
    EXPECT_TRUE(listener.reports.empty());
    EXPECT_TRUE(owner.gestures.empty());
}

namespace {
// The switch is 120 px wide, with 8 cells of 15 px, and shows strip frame k for cell k. It starts
// at 0.1, which is no cell's value.
class SwitchTest : public OffscreenFrameTest {
  protected:
    void SetUp() override {
        OffscreenFrameTest::SetUp();
        // 8 frames of 12 rows, frame i filled with colour 0x101010 * (i + 1).
        CBitmap* strip = makeBitmap(120, 96, [](int, int y) { return 0x101010u * (y / 12 + 1); });
        sw = add(new CHorizontalSwitch(CRect(50, 20, 170, 32), &listener, 1002, 8, 12, 8, strip));
        strip->forget();
        sw->setValue(0.1f);
    }
    CHorizontalSwitch* sw = nullptr;
};
} // namespace

// The cell is the offset divided by 15, and the value is cell / 7. dx 14 is still cell 0; 15
// starts cell 1; 60 gives cell 4; 119, the last pixel, gives cell 7 and 1.0.
TEST_F(SwitchTest, ClickValueIsTheCellIndexOverPositionsMinusOne) {
    struct Case {
        int dx;
        float expected;
    };
    const Case cases[] = {{0, 0.0f}, {14, 0.0f}, {15, 1.0f / 7.0f}, {60, 4.0f / 7.0f}, {119, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        listener.reports.clear();
        off::mouseDown(frame, 50 + c.dx, 25);
        off::mouseUp(frame, 50 + c.dx, 25);
        ASSERT_EQ(listener.reports.size(), 1u) << "a press always reports";
        EXPECT_EQ(listener.reports[0].tag, 1002);
        EXPECT_FLOAT_EQ(listener.reports[0].value, c.expected);
    }
    // The editor recovers the cell as int(value * 7): exact for every cell.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(static_cast<int>(sw->valueAt(50 + 15 * k) * 7.0f), k);
}

// Moves every 5 px cross each cell boundary once, and only a change of cell reports. The press
// plus 24 moves therefore yield one report per cell, 0 / 7 to 7 / 7.
TEST_F(SwitchTest, DraggingReportsEachNewValueAndDrawsItsFrame) {
    off::mouseDown(frame, 50, 25);
    for (int x = 50; x < 170; x += 5)
        off::mouseMoved(frame, x, 25);
    off::mouseUp(frame, 169, 25);
    ASSERT_EQ(listener.reports.size(), 8u);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(listener.reports[k].value, k / 7.0f);
    // Beyond the strip the value stays bounded to 0..1.
    off::mouseDown(frame, 60, 25);
    off::mouseMoved(frame, 300, 25);
    EXPECT_FLOAT_EQ(sw->getValue(), 1.0f);
    off::mouseMoved(frame, 20, 25);
    EXPECT_FLOAT_EQ(sw->getValue(), 0.0f);
    off::mouseMoved(frame, 34, 25); // 16 left of the strip: k = -1
    EXPECT_FLOAT_EQ(sw->getValue(), 0.0f);
    off::mouseUp(frame, 34, 25);
    // Value 3 / 7 is cell 3, whose strip rows are filled with 0x101010 * 4.
    sw->setValue(3.0f / 7.0f);
    EXPECT_EQ(pixel(60, 25), 0x101010u * 4);
}

// The meter is 162 rows high, and unlit rows are counted from the top, so a shown level l leaves
// about (1 - l) * 162 unlit. After the input drops, the shown level falls by the 0.02 step at each
// redraw instead of following at once.
TEST_F(OffscreenFrameTest, MeterLightsFromTheBottomAndFallsByItsStepPerRedraw) {
    constexpr uint32_t kLit = 0xD0170F, kUnlit = 0xBDB173;
    CBitmap* lit = solidBitmap(7, 162, kLit);
    CBitmap* unlit = solidBitmap(7, 162, kUnlit);
    auto* meter = add(new CVuMeter(CRect(10, 20, 17, 182), lit, unlit, 162, kVertical));
    lit->forget();
    unlit->forget();
    meter->setDecreaseStepValue(0.02f);
    // Each redraw sets the value, marks the meter dirty and idles the frame so it is drawn, then
    // returns the unlit row count.
    auto redraw = [&](float v) {
        meter->setValue(v);
        meter->setDirty();
        frame->idle();
        return meter->getUnlitRows();
    };
    EXPECT_EQ(redraw(1.0f), 0);
    EXPECT_EQ(pixel(10, 20), kLit);
    // Silence after full scale: 0.02 of the height per redraw.
    EXPECT_EQ(redraw(0.0f), 3); // int(0.02 * 162 + 0.5)
    for (int i = 2; i <= 25; ++i)
        redraw(0.0f);
    // 25 redraws of 0.02 bring the level to 0.5: 81 of 162 rows unlit, with row 80 the last unlit
    // row and row 81 the first lit one.
    EXPECT_EQ(meter->getUnlitRows(), 81);
    EXPECT_EQ(pixel(12, 20 + 80), kUnlit);
    EXPECT_EQ(pixel(12, 20 + 81), kLit);
    for (int i = 26; i <= 49; ++i)
        redraw(0.0f);
    // After 49 redraws the level is 0.02 and a few rows are still lit; the fiftieth redraw reaches
    // 0.
    EXPECT_LT(meter->getUnlitRows(), 162);
    EXPECT_EQ(redraw(0.0f), 162) << "dark after 50 redraws";
    EXPECT_EQ(pixel(12, 181), kUnlit);
    // Values outside 0..1 are bounded; a level above the falling one shows at once.
    EXPECT_EQ(redraw(7.0f), 0);
    // Resetting the old value to 0 removes the falling level. NaN then shows as fully dark, and
    // 0.5 right after shows 81 unlit rows at once.
    meter->setOldValue(0.0f);
    EXPECT_EQ(redraw(std::nanf("")), 162);
    EXPECT_EQ(redraw(0.5f), 81);
}

// The strip has 3 frames of 13 rows, frame i filled with 0x202020 * (i + 1). The value is a pixel
// offset into the strip: 26 shows frame 2 (0x606060) and 13 shows frame 1 (0x404040). Before
// openWindow and after closeWindow the animation draws nothing.
TEST_F(OffscreenFrameTest, AnimationShowsTheFrameAtItsPixelOffsetWhileOpened) {
    CBitmap* strip = makeBitmap(29, 39, [](int, int y) { return 0x202020u * (y / 13 + 1); });
    auto* anim = add(new CAutoAnimation(CRect(20, 20, 49, 33), &listener, 1003, 3, 13, strip));
    strip->forget();
    EXPECT_EQ(pixel(30, 25), kBackground) << "nothing before the window is opened";
    anim->openWindow();
    anim->setValue(2 * 13);
    EXPECT_EQ(pixel(30, 25), 0x606060u);
    anim->setValue(13);
    EXPECT_EQ(pixel(30, 25), 0x404040u);
    anim->closeWindow();
    EXPECT_EQ(pixel(30, 25), kBackground);
}

// A click on the splash's own 30 x 30 area opens it and makes it the frame's modal view, drawing
// the picture in its second rectangle. While it is open only a click on the picture counts, and
// that closes it. The listener sees 1 on opening and 0 on closing, and afterwards the switch
// underneath gets clicks again.
TEST_F(OffscreenFrameTest, SplashScreenIsModalWhileOpen) {
    CBitmap* picture = solidBitmap(100, 80, 0x0000FF);
    Recorder underneath;
    auto* other =
        add(new CHorizontalSwitch(CRect(200, 150, 280, 160), &underneath, 9, 1, 10, 8, nullptr));
    auto* splash = add(new CSplashScreen(CRect(10, 10, 40, 40), &listener, 1000, picture,
                                         CRect(100, 50, 200, 130)));
    picture->forget();
    (void)other;

    off::click(frame, 20, 20);
    EXPECT_TRUE(splash->isOpen());
    EXPECT_EQ(frame->getModalView(), splash);
    EXPECT_EQ(pixel(150, 90), 0x0000FFu);
    off::click(frame, 20, 20);   // the old click area no longer counts
    off::click(frame, 210, 155); // nor does any other control
    EXPECT_TRUE(underneath.reports.empty());
    EXPECT_TRUE(splash->isOpen());

    off::click(frame, 150, 90); // on the picture: closes
    EXPECT_FALSE(splash->isOpen());
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_EQ(pixel(150, 90), kBackground);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 1.0f);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.0f);
    off::click(frame, 210, 155);
    EXPECT_EQ(underneath.reports.size(), 1u);
}
