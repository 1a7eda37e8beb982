// Frames at 1.5 and 2 screen pixels per logical pixel: the image and the
// window size, crisp fills and text, the double-size bitmaps, pop-ups, the
// editor base's rectangle and size request, and the desktop's default scale.
#include <cmath>

#include "kit/desktop_scale.h"
#include "kit_test_support.h"
#include "resources/resources.h"
#include "vst/audioeffectx.h"

using namespace kittest;
namespace off = k27::kit::offscreen;

namespace {

class ScaledOwner : public FakeOwner {
  public:
    double getScale() const override { return scale; }
    bool backgroundMenu(const CPoint& where) override {
        menuAt.push_back(where);
        return true;
    }
    double scale = 1.0;
    std::vector<CPoint> menuAt;
};

class PaintView : public CView {
  public:
    PaintView(const CRect& r, std::function<void(CDrawContext*, const CRect&)> paint)
        : CView(r), paintFn(std::move(paint)) {}
    void draw(CDrawContext* c) override { paintFn(c, size); }
    std::function<void(CDrawContext*, const CRect&)> paintFn;
};

int luma(uint32_t p) {
    return int(((p >> 16) & 0xff) * 299 + ((p >> 8) & 0xff) * 587 + (p & 0xff) * 114) / 1000;
}

// How soft a picture's edges are: among the pixels that are not paper, the
// share that are neither ink nor paper (the anti-aliased rims). Drawn at twice
// the resolution, text keeps rims about one pixel wide round strokes twice as
// thick, so the share falls; a picture blown up from half its size keeps the
// share of the small one (pixel doubling) or raises it (interpolation).
double rimShare(cairo_surface_t* s, const CRect& area) {
    int ink = 0, rim = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const int l = luma(off::pixel(s, x, y));
            if (l >= 215) continue;
            ++ink;
            if (l > 40) ++rim;
        }
    return ink ? double(rim) / ink : 1.0;
}

// `half` blown up to twice its size with smooth interpolation.
cairo_surface_t* blownUp(cairo_surface_t* half) {
    const int w = cairo_image_surface_get_width(half) * 2,
              h = cairo_image_surface_get_height(half) * 2;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_scale(cr, 2, 2);
    cairo_set_source_surface(cr, half, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

class ScaleTest : public ::testing::TestWithParam<double> {
  protected:
    CFrame* open(double scale, int w = 300, int h = 200) {
        owner.scale = scale;
        frame = new CFrame(CRect(0, 0, w, h), nullptr, &owner, k27::kit::PlatformKind::Offscreen);
        CBitmap* background = solidBitmap(w, h, 0x405060);
        frame->setBackground(background);
        background->forget();
        return frame;
    }
    void TearDown() override { delete frame; }
    ScaledOwner owner;
    Recorder listener;
    CFrame* frame = nullptr;
};

} // namespace

// Neighbouring fills meet on one screen pixel edge at every scale: no seam of
// background between them and no blended pixel on the edge.
TEST_P(ScaleTest, ImageIsScaledAndFillsTileOnWholeScreenPixels) {
    const double s = GetParam();
    open(s);
    EXPECT_EQ(frame->getScale(), s);
    cairo_surface_t* image = frame->getSurface();
    EXPECT_EQ(cairo_image_surface_get_width(image), int(std::ceil(300 * s)));
    EXPECT_EQ(cairo_image_surface_get_height(image), int(std::ceil(200 * s)));
    for (int i = 0; i < 3; ++i)
        frame->addView(new PaintView(
            CRect(11 + 7 * i, 11, 18 + 7 * i, 20), [i](CDrawContext* c, const CRect& r) {
                c->setFillColor(i % 2 ? MakeCColor(255, 0, 0) : MakeCColor(0, 0, 255));
                c->fillRect(r);
            }));
    frame->idle();
    const int y = int(15 * s);
    for (int x = int(std::round(11 * s)); x < int(std::round(32 * s)); ++x) {
        const uint32_t p = off::pixel(image, x, y);
        EXPECT_TRUE(p == 0xFF0000u || p == 0x0000FFu) << "x " << x << ": " << std::hex << p;
    }
    EXPECT_EQ(off::pixel(image, int(std::round(11 * s)) - 1, y), 0x405060u);
    EXPECT_EQ(off::pixel(image, int(std::round(32 * s)), y), 0x405060u);
}

// OR-mode drawing writes image pixels directly: at the far edges of a frame
// whose scaled size is not whole it must reach the last pixel and no further.
TEST_P(ScaleTest, OrModeReachesTheImagesEdgesAndStaysInside) {
    const double s = GetParam();
    open(s, 301, 201);
    frame->addView(new PaintView(CRect(0, 0, 301, 201), [](CDrawContext* c, const CRect& r) {
        c->setDrawMode(kOrMode);
        c->setFrameColor(MakeCColor(0x80, 0x01, 0x01));
        c->frameRect(CRect(r.left, r.top, r.right + 1, r.bottom + 1)); // past the frame
    }));
    frame->idle();
    cairo_surface_t* image = frame->getSurface();
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    EXPECT_EQ(off::pixel(image, 0, 0), 0xC05161u);
    EXPECT_EQ(off::pixel(image, w / 2, 0), 0xC05161u);
    EXPECT_EQ(off::pixel(image, w / 2, h / 2), 0x405060u);
}

// The frame's text drawn at 2 is drawn at that resolution, not a 1x picture
// blown up: compare the same label drawn both ways.
TEST_F(ScaleTest, TextIsDrawnAtTheScreensResolution) {
    auto label = [](CDrawContext* c, const CRect& r) {
        c->setFillColor(kWhiteCColor);
        c->fillRect(r);
        c->setFont(kNormalFont);
        c->setFontColor(kBlackCColor);
        c->drawString("Decay 2.40 s", r);
    };
    open(1.0, 100, 20);
    frame->addView(new PaintView(CRect(0, 0, 100, 20), label));
    frame->idle();
    cairo_surface_t* single = cairo_surface_reference(frame->getSurface());
    delete frame;
    open(2.0, 100, 20);
    frame->addView(new PaintView(CRect(0, 0, 100, 20), label));
    frame->idle();
    cairo_surface_t* up = blownUp(single);
    const double sharp = rimShare(frame->getSurface(), CRect(0, 0, 200, 40));
    EXPECT_LT(sharp, 0.85 * rimShare(single, CRect(0, 0, 100, 20)));
    EXPECT_LT(sharp, 0.8 * rimShare(up, CRect(0, 0, 200, 40)));
    cairo_surface_destroy(up);
    cairo_surface_destroy(single);
}

// A bitmap whose resource has a double-size picture shows that one above 1,
// pixel for pixel at 2 (the background 10001 is drawn at both sizes).
TEST_P(ScaleTest, BitmapsUseTheirDoubleSizePicture) {
    const double s = GetParam();
    const k27::Resource* twice = k27::findResource(10001, 2);
    ASSERT_NE(twice, nullptr);
    CBitmap panel(10001);
    ASSERT_TRUE(panel.isLoaded());
    ASSERT_TRUE(panel.hasDoubleSize());
    open(s, 901, 223);
    frame->setBackground(&panel);
    frame->idle();
    cairo_surface_t* image = frame->getSurface();
    if (s == 2.0) {
        cairo_surface_t* big = panel.getSurface2x();
        ASSERT_EQ(cairo_image_surface_get_width(big), 1802);
        for (auto [x, y] : {std::pair{0, 0}, {901, 223}, {1801, 445}, {333, 77}, {1500, 300}})
            EXPECT_EQ(off::pixel(image, x, y), off::pixel(big, x, y)) << x << "," << y;
    } else if (s == 1.0) {
        for (auto [x, y] : {std::pair{0, 0}, {450, 111}, {900, 222}})
            EXPECT_EQ(off::pixel(image, x, y), off::pixel(panel.getSurface(), x, y));
    }
    frame->setBackground(nullptr);
}

TEST_P(ScaleTest, PopupIsDrawnAtTheFramesScaleAndSetScaleCancelsIt) {
    const double s = GetParam();
    open(s);
    auto* menu = new COptionMenu(CRect(10, 10, 80, 24), &listener, 7);
    menu->addEntry("one");
    menu->addEntry("two");
    frame->addView(menu);
    off::click(frame, 20, 15);
    ASSERT_TRUE(off::popupOpen(frame));
    const CRect logical = frame->getPopup()->frameRect();
    cairo_surface_t* picture = frame->getPopup()->getSurface();
    EXPECT_EQ(cairo_image_surface_get_width(picture), int(std::ceil(logical.width() * s)));
    EXPECT_EQ(cairo_image_surface_get_height(picture), int(std::ceil(logical.height() * s)));
    // Entries keep their logical places: choosing works in frame coordinates.
    EXPECT_TRUE(off::choosePopupEntry(frame, 1));
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].value, 1.0f);

    off::click(frame, 20, 15);
    ASSERT_TRUE(off::popupOpen(frame));
    const double other = s == 2.0 ? 1.0 : 2.0;
    frame->setScale(other);
    EXPECT_FALSE(off::popupOpen(frame));
    EXPECT_EQ(listener.reports.size(), 1u); // cancelled, not chosen
    EXPECT_EQ(cairo_image_surface_get_width(frame->getSurface()), int(300 * other));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest, ::testing::Values(1.0, 1.5, 2.0));

TEST(FrameBackgroundMenu, ARightPressOnTheBackgroundGoesToTheOwner) {
    ScaledOwner owner;
    Recorder listener;
    CFrame frame(CRect(0, 0, 200, 100), nullptr, &owner, k27::kit::PlatformKind::Offscreen);
    auto* menu = new COptionMenu(CRect(10, 10, 80, 24), &listener, 7);
    menu->addEntry("one");
    frame.addView(menu);
    off::click(&frame, 150, 60, kLButton);
    EXPECT_TRUE(owner.menuAt.empty());
    off::click(&frame, 150, 60, kRButton);
    off::click(&frame, 20, 15, kRButton); // on a control: the control's, even if it ignores it
    ASSERT_EQ(owner.menuAt.size(), 1u);
    EXPECT_EQ(owner.menuAt[0], CPoint(150, 60));
    EXPECT_FALSE(off::popupOpen(&frame));
}

namespace {
std::vector<std::pair<intptr_t, intptr_t>> sizeRequests;
intptr_t sizingHost(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*, float) {
    if (opcode == audioMasterSizeWindow) {
        sizeRequests.emplace_back(index, value);
        return 1;
    }
    return opcode == audioMasterVersion ? 2400 : 0;
}

class SizedEditor : public AEffGUIEditor {
  public:
    explicit SizedEditor(AudioEffect* e) : AEffGUIEditor(e) {
        rect.bottom = 223;
        rect.right = 901;
    }
    bool open(void* parent) override {
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, 901, 223), parent, this, k27::kit::PlatformKind::Offscreen);
        return true;
    }
};
} // namespace

TEST(EditorScale, RectFollowsTheScaleAndTheHostIsAskedOnlyWhileOpen) {
    sizeRequests.clear();
    AudioEffectX effect(sizingHost, 1, 1);
    auto* editor = new SizedEditor(&effect); // the effect deletes it
    ERect* r = nullptr;
    const struct {
        double asked, scale;
        int16_t width, height;
    } cases[] = {{1.5, 1.5, 1352, 335}, {2.0, 2.0, 1802, 446}, {1.0, 1.0, 901, 223},
                 {1.7, 1.5, 1352, 335}, {9.0, 2.0, 1802, 446}, {0.3, 1.0, 901, 223}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_TRUE(editor->setScale(c.asked));
        EXPECT_EQ(editor->getScale(), c.scale);
        ASSERT_TRUE(editor->getRect(&r));
        EXPECT_EQ(r->right - r->left, c.width);
        EXPECT_EQ(r->bottom - r->top, c.height);
    }
    EXPECT_TRUE(sizeRequests.empty()); // closed: the host reads the rect when it opens us

    editor->setScale(2.0);
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_EQ(editor->getFrame()->getScale(), 2.0); // opened at the editor's scale
    EXPECT_TRUE(editor->setScale(1.5));
    EXPECT_EQ(editor->getFrame()->getScale(), 1.5);
    EXPECT_EQ(cairo_image_surface_get_width(editor->getFrame()->getSurface()), 1352);
    EXPECT_TRUE(editor->setScale(1.5)); // unchanged: not asked again
    EXPECT_EQ(sizeRequests, (std::vector<std::pair<intptr_t, intptr_t>>{{1352, 335}}));
    editor->close();
}

TEST(EditorKnobMode, TheHostsChoiceBeatsTheStoredOneAndTheUserPicksAtOnce) {
    AudioEffectX effect(sizingHost, 1, 1);
    auto* editor = new SizedEditor(&effect);
    editor->setPreferredKnobMode(2);
    EXPECT_EQ(editor->getKnobMode(), 2);
    EXPECT_EQ(editor->setKnobMode(1), 1);
    editor->setPreferredKnobMode(0); // the host has chosen
    EXPECT_EQ(editor->getKnobMode(), 1);
    EXPECT_TRUE(editor->hostChoseKnobMode());
    editor->setUserKnobMode(2);
    EXPECT_EQ(editor->getKnobMode(), 2);
    editor->setUserKnobMode(5);
    EXPECT_EQ(editor->getKnobMode(), 2);
}

TEST(DesktopScale, GdkScaleThenXftDpiThenOne) {
    const struct {
        const char* gdk;
        const char* resources;
        double scale;
    } cases[] = {
        {"2", "Xft.dpi:\t96\n", 2.0},
        {"1", "Xft.dpi:\t192\n", 1.0},
        {"3", nullptr, 2.0},
        {" 2", nullptr, 2.0},
        {"2x", "Xft.dpi:\t144\n", 1.5}, // not a whole number: the resources decide
        {"0", "Xft.dpi:\t192\n", 2.0},
        {"", "Xcursor.size:\t24\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
        {nullptr, "Xft.dpi: 192", 2.0},
        {nullptr, "Xft.dpi:\t120\n", 1.0},
        {nullptr, "Xft.dpi:\t121\n", 1.5},
        {nullptr, "Xft.dpi:\t168.5\n", 2.0},
        {nullptr, "Xft.dpi:\t72\n", 1.0},
        {nullptr, "Xft.dpi:\tlarge\n", 1.0},
        {nullptr, "Xft.dpix:\t192\nmyXft.dpi:\t192\n", 1.0},
        {nullptr, "", 1.0},
        {nullptr, nullptr, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gdk ? c.gdk : "(unset)") + " / " +
                     (c.resources ? c.resources : "(none)"));
        EXPECT_EQ(k27::kit::scaleFromDesktop(c.gdk, c.resources), c.scale);
    }
}
