// Draw context, bitmaps and the frame's redraw: the pixels that controls rely on.
#include <cstring>
#include <thread>

#include "kit_test_support.h"
#include "resources/resources.h"

using namespace kittest;
namespace off = k27::kit::offscreen;

namespace {

// A view that draws through a function.
class PaintView : public CView {
  public:
    // draw counts each call in draws and hands paintFn the view's own rectangle, size from CView,
    // so each test's paint code covers exactly its view.
    PaintView(const CRect& r, std::function<void(CDrawContext*, const CRect&)> paint)
        : CView(r), paintFn(std::move(paint)) {}
    void draw(CDrawContext* c) override {
        ++draws;
        paintFn(c, size);
    }
    std::function<void(CDrawContext*, const CRect&)> paintFn;
    int draws = 0;
};

// Bounding box of the pixels of `colour` inside r; empty when none.
CRect inkBox(CFrame* frame, const CRect& r, const std::function<bool(uint32_t)>& isInk) {
    // The first ink pixel sets box outright and later ones are united into it, so the default
    // rectangle never takes part in the union. When nothing matches, box is returned as
    // default-constructed.
    CRect box;
    bool any = false;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (isInk(off::pixel(frame, x, y))) {
                if (!any) box = CRect(x, y, x + 1, y + 1);
                box.unite(CRect(x, y, x + 1, y + 1));
                any = true;
            }
    return box;
}

} // namespace

using DrawTest = OffscreenFrameTest;

// A 10 x 6 view is filled white, then framed red. The frame is the one-pixel ring on columns 10
// and 19 and rows 10 and 15, with the fill inside.
TEST_F(DrawTest, FillAndFrameCoverExactlyTheirPixels) {
    add(new PaintView(CRect(10, 10, 20, 16), [](CDrawContext* c, const CRect& r) {
        c->setFillColor(kWhiteCColor);
        c->fillRect(r);
        c->setFrameColor(MakeCColor(255, 0, 0));
        c->frameRect(r);
    }));
    frame->idle();
    EXPECT_EQ(pixel(10, 10), 0xFF0000u); // ring: first and last row and column
    EXPECT_EQ(pixel(19, 15), 0xFF0000u);
    EXPECT_EQ(pixel(15, 10), 0xFF0000u);
    EXPECT_EQ(pixel(11, 11), 0xFFFFFFu);   // inside: the fill
    EXPECT_EQ(pixel(20, 10), kBackground); // right and bottom are exclusive
    EXPECT_EQ(pixel(10, 16), kBackground);
}

// In OR mode each pixel becomes destination | colour, so black leaves 0x204080 unchanged. The line
// colour 0x010204 gives 0x21, 0x42 and 0x84 per channel. The line is row 15, columns 10 to 29, so
// row 14 keeps the fill.
TEST_F(DrawTest, OrModeFrameInBlackLeavesPixelsAndOrsOtherColours) {
    // A value field is drawn in OR mode: its black frame must not show.
    add(new PaintView(CRect(10, 10, 30, 20), [](CDrawContext* c, const CRect& r) {
        c->setFillColor(MakeCColor(0x20, 0x40, 0x80));
        c->fillRect(r);
        c->setDrawMode(kOrMode);
        c->setFrameColor(kBlackCColor);
        c->frameRect(r);
        c->setFrameColor(MakeCColor(0x01, 0x02, 0x04));
        c->moveTo(CPoint(r.left, r.top + 5));
        c->lineTo(CPoint(r.right - 1, r.top + 5));
    }));
    frame->idle();
    EXPECT_EQ(pixel(10, 10), 0x204080u);
    EXPECT_EQ(pixel(29, 19), 0x204080u);
    EXPECT_EQ(pixel(15, 15), 0x214284u); // OR of the line colour
    EXPECT_EQ(pixel(15, 14), 0x204080u);
}

TEST_F(DrawTest, TransparentBitmapSkipsPureWhiteAndSubRectanglesPickAStripFrame) {
    // A 4 x 8 strip of two frames: top frame red with a white centre column,
    // bottom frame green.
    CBitmap* strip = makeBitmap(4, 8, [](int x, int y) -> uint32_t {
        if (y >= 4) return 0x00FF00;
        return x == 1 ? 0xFFFFFF : 0xFF0000;
    });
    // The views capture the raw strip pointer, so forget comes only at the end, after idle has
    // drawn them.
    add(new PaintView(CRect(50, 50, 54, 54), [strip](CDrawContext* c, const CRect& r) {
        strip->drawTransparent(c, r, CPoint(0, 0));
    }));
    add(new PaintView(CRect(60, 50, 64, 54), [strip](CDrawContext* c, const CRect& r) {
        strip->draw(c, r, CPoint(0, 0));
    }));
    // Offset (0, 4) starts the source four rows down, at the first row of the green frame. The
    // 4-row view shows only that frame, and row 54 lies outside the view.
    add(new PaintView(CRect(70, 50, 74, 54), [strip](CDrawContext* c, const CRect& r) {
        strip->draw(c, r, CPoint(0, 4));
    }));
    frame->idle();
    EXPECT_EQ(pixel(50, 50), 0xFF0000u);
    EXPECT_EQ(pixel(51, 50), kBackground); // white is transparent
    EXPECT_EQ(pixel(61, 50), 0xFFFFFFu);   // drawn opaque, white stays white
    EXPECT_EQ(pixel(71, 51), 0x00FF00u);   // second frame of the strip
    EXPECT_EQ(pixel(71, 54), kBackground); // clipped to its rectangle
    strip->forget();
}

// Each font draws "H88" in black on white in a 200 x 30 box. dark treats a pixel as ink only when
// its blue and green are both below 0x80, which keeps light smoothing pixels out of the measured
// box.
TEST_F(DrawTest, TextSizesFollowFontIdsAndAlignmentPlacesTheInk) {
    struct Case {
        int32_t font;
        CHoriTxtAlign align;
    };
    const Case cases[] = {{kNormalFontVeryBig, kLeftText},
                          {kNormalFontBig, kCenterText},
                          {kNormalFontSmall, kRightText}};
    const auto dark = [](uint32_t p) { return (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80; };
    // Starting far above any text height makes the first case pass the shrinking-height check.
    CCoord previousHeight = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const CRect box(20, 100, 220, 130);
        auto* v = add(new PaintView(box, [c](CDrawContext* ctx, const CRect& r) {
            ctx->setFillColor(kWhiteCColor);
            ctx->fillRect(r);
            ctx->setFont(c.font);
            ctx->setFontColor(kBlackCColor);
            ctx->drawString("H88", r, false, c.align);
        }));
        frame->idle();
        const CRect ink = inkBox(frame, box, dark);
        ASSERT_FALSE(ink.isEmpty());
        // Cap height grows with the font size: 18 > 14 > 11 pixels.
        EXPECT_LT(ink.height(), previousHeight);
        previousHeight = ink.height();
        // The ink height must lie within 2 px of 0.72 times the point size that fontSizeOf gives
        // for the font id.
        EXPECT_NEAR(ink.height(), fontSizeOf(c.font) * 0.72, 2.0);
        // Vertically centred.
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (box.top + box.bottom) / 2.0, 2.0);
        if (c.align == kLeftText) {
            EXPECT_LE(ink.left - box.left, 2);
        } else if (c.align == kRightText) {
            EXPECT_LE(box.right - ink.right, 2);
        } else {
            EXPECT_NEAR((ink.left + ink.right) / 2.0, (box.left + box.right) / 2.0, 2.0);
        }
        // Removing the view lets the next case measure only its own text.
        frame->removeView(v);
    }
}

TEST_F(DrawTest, ClipRectKeepsDrawingInside) {
    add(new PaintView(CRect(0, 0, 100, 100), [](CDrawContext* c, const CRect&) {
        // The clip runs from 10 to 20, exclusive on both axes, so the full-view fill lands only on
        // columns and rows 10 to 19.
        c->setClipRect(CRect(10, 10, 20, 20));
        c->setFillColor(kWhiteCColor);
        c->fillRect(CRect(0, 0, 100, 100));
    }));
    frame->idle();
    EXPECT_EQ(pixel(10, 10), 0xFFFFFFu);
    EXPECT_EQ(pixel(19, 19), 0xFFFFFFu);
    EXPECT_EQ(pixel(20, 20), kBackground);
    EXPECT_EQ(pixel(9, 15), kBackground);
}

// The size checks run only when resource 10001 is embedded. A missing id leaves the bitmap
// unloaded with width 0. The corrupt buffer has no valid image data, and sizeof also counts the
// literal's terminating zero.
TEST(Bitmap, LoadsEmbeddedResourcesAndRefusesMissingOrCorruptData) {
    // 10001 is the editor background, 901 x 223.
    CBitmap background(10001);
    if (k27::findResource(10001)) {
        EXPECT_TRUE(background.isLoaded());
        EXPECT_EQ(background.getWidth(), 901);
        EXPECT_EQ(background.getHeight(), 223);
    }
    CBitmap missing(424242);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.getWidth(), 0);
    const unsigned char notPng[] = "\x89PNG\r\n\x1a\n but then nothing useful";
    CBitmap corrupt(notPng, sizeof notPng);
    EXPECT_FALSE(corrupt.isLoaded());
    // A truncated real PNG is refused too.
    if (const k27::Resource* r = k27::findResource(10001)) {
        CBitmap truncated(r->png, r->size / 2);
        EXPECT_FALSE(truncated.isLoaded());
    }
}

// Dirtying the lower view redraws the area it covers. That area includes the upper view, which is
// drawn again afterwards, so blue stays on top at (50, 50). The green view at column 200 lies
// outside the area and keeps its draw count.
TEST_F(DrawTest, RedrawKeepsZOrderAndDrawsOnlyWhatIsDirty) {
    auto* lower = add(new PaintView(CRect(0, 0, 100, 100), [](CDrawContext* c, const CRect& r) {
        c->setFillColor(MakeCColor(255, 0, 0));
        c->fillRect(r);
    }));
    auto* upper = add(new PaintView(CRect(40, 40, 60, 60), [](CDrawContext* c, const CRect& r) {
        c->setFillColor(MakeCColor(0, 0, 255));
        c->fillRect(r);
    }));
    auto* apart = add(new PaintView(CRect(200, 0, 220, 20), [](CDrawContext* c, const CRect& r) {
        c->setFillColor(MakeCColor(0, 255, 0));
        c->fillRect(r);
    }));
    frame->idle();
    const int apartDraws = apart->draws;
    lower->setDirty();
    frame->idle();
    EXPECT_EQ(pixel(50, 50), 0x0000FFu) << "the upper view is drawn again over the lower one";
    EXPECT_EQ(apart->draws, apartDraws) << "views outside the dirty area are left alone";
    EXPECT_GE(upper->draws, 2);
}

TEST_F(DrawTest, AskingForARedrawWhileBeingDrawnOverDoesNotRedrawForever) {
    // A view that marks the view under it dirty while it draws (as a text
    // entry does with its value field) must not keep the frame redrawing.
    auto* under = add(new PaintView(CRect(10, 10, 50, 30), [](CDrawContext*, const CRect&) {}));
    CView* underView = under;
    add(new PaintView(CRect(10, 10, 50, 30),
                      [underView](CDrawContext*, const CRect&) { underView->setDirty(); }));
    frame->idle();
    under->setDirty();
    frame->idle();
    // After the redraw that setDirty caused, two further idles must not draw the lower view again,
    // although its mark was renewed during drawing.
    const int draws = under->draws;
    frame->idle();
    frame->idle();
    EXPECT_EQ(under->draws, draws);
}

TEST_F(DrawTest, DirtyMarksFromAnotherThreadAreDrawnAtTheNextIdle) {
    auto* v = add(new PaintView(CRect(0, 0, 10, 10), [](CDrawContext*, const CRect&) {}));
    frame->idle();
    const int before = v->draws;
    // join waits for the other thread, so the mark exists before idle runs; the next idle then
    // draws the view exactly once.
    std::thread([v] { v->setDirty(); }).join();
    frame->idle();
    EXPECT_EQ(v->draws, before + 1);
}
