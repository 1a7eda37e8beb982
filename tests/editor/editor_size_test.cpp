// The editor at 100, 150 and 200 %: the rectangle the host reads, the picture,
// its sharpness, and the settings menu on the panel's background.
#include <cairo.h>

#include <fstream>

#include "editor_fixture.h"
#include "kit/popup_menu.h"

namespace {

using k27test::EditorTest;
namespace off = k27::kit::offscreen;

int luma(uint32_t p) {
    return int(((p >> 16) & 0xff) * 299 + ((p >> 8) & 0xff) * 587 + (p & 0xff) * 114) / 1000;
}

// Among the pixels of text on a plain field that are not paper, the share of
// soft rim pixels (between ink and paper). Text drawn at twice the resolution
// has rims as thin as at 1x round strokes twice as thick; a blown-up 1x
// picture keeps or widens its rims.
double rimShare(cairo_surface_t* s, const CRect& area) {
    int darkest = 255, lightest = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            darkest = std::min(darkest, luma(off::pixel(s, x, y)));
            lightest = std::max(lightest, luma(off::pixel(s, x, y)));
        }
    const int margin = (lightest - darkest) * 15 / 100;
    int ink = 0, rim = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const int l = luma(off::pixel(s, x, y));
            if (l >= lightest - margin) continue;
            ++ink;
            if (l > darkest + margin) ++rim;
        }
    return ink ? double(rim) / ink : 1.0;
}

cairo_surface_t* copyOf(cairo_surface_t* s) {
    cairo_surface_t* out = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

class EditorSizeTest : public EditorTest {
  protected:
    std::string settingsFile() const { return configDir + "/K27/settings"; }
    void store(const std::string& text) {
        std::filesystem::create_directories(configDir + "/K27");
        std::ofstream(settingsFile()) << text;
    }
    void reopen() {
        gui->close();
        ASSERT_TRUE(gui->open(nullptr));
        gui->idle();
    }
    int sizeRequests(intptr_t width, intptr_t height) {
        int n = 0;
        for (const auto& r : host.requests())
            if (r.opcode == audioMasterSizeWindow && r.index == width && r.value == height) ++n;
        return n;
    }
};

} // namespace

TEST_F(EditorSizeTest, EachSizeOpensWithItsRectAndAPictureToMatch) {
    const struct {
        const char* stored;
        double scale;
        int width, height;
    } cases[] = {{"size=150\n", 1.5, 1352, 335},
                 {"size=200\n", 2.0, 1802, 446},
                 {"size=100\n", 1.0, 901, 223},
                 {"size=120\n", 1.0, 901, 223}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store(c.stored);
        reopen();
        auto rect = host.getRect();
        ASSERT_TRUE(rect.has_value());
        EXPECT_EQ(rect->right - rect->left, c.width);
        EXPECT_EQ(rect->bottom - rect->top, c.height);
        cairo_surface_t* image = frame()->getSurface();
        EXPECT_EQ(cairo_image_surface_get_width(image), c.width);
        EXPECT_EQ(cairo_image_surface_get_height(image), c.height);
        // Pre Delay's handle at 0.5 sits at the top of its cap, (75, 63) on the panel.
        fx->setParameter(0, 0.5f);
        gui->idle();
        const uint32_t handle =
            off::pixel(frame(), int((62 + 13.5) * c.scale), int((59 + 4.5) * c.scale));
        EXPECT_GT((handle >> 16) & 0xff, 150u) << std::hex << handle;
        EXPECT_LT((handle >> 8) & 0xff, 110u) << std::hex << handle;
        // Controls answer at their places on the panel whatever the scale.
        const CRect logo = gui->aboutScreen->getViewSize();
        click(logo.left + 5, logo.top + 5);
        EXPECT_EQ(frame()->getModalView(), gui->aboutScreen);
        click(450, 110);
        EXPECT_EQ(frame()->getModalView(), nullptr);
    }
}

// The 200 % picture is drawn at 200 %, not the 100 % one blown up: the value
// fields' text has thin rims round thick strokes.
TEST_F(EditorSizeTest, TwoHundredPerCentIsDrawnNotBlownUp) {
    fx->setParameter(0, 0.3f);
    gui->idle();
    const CRect field(56, 105, 92, 116); // inside Pre Delay's value field
    cairo_surface_t* single = copyOf(frame()->getSurface());
    const double small = rimShare(single, field);
    gui->setScale(2.0);
    gui->idle();
    const CRect doubled(field.left * 2, field.top * 2, field.right * 2, field.bottom * 2);
    cairo_surface_t* up = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1802, 446);
    cairo_t* cr = cairo_create(up);
    cairo_scale(cr, 2, 2);
    cairo_set_source_surface(cr, single, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
    const double sharp = rimShare(frame()->getSurface(), doubled);
    EXPECT_LT(sharp, 0.85 * small);
    EXPECT_LT(sharp, 0.85 * rimShare(up, doubled));
    cairo_surface_destroy(up);
    cairo_surface_destroy(single);
}

TEST_F(EditorSizeTest, SettingsMenuResizesWhileOpenAndRemembers) {
    // A right click on the panel where no control is.
    click(450, 215, kRButton);
    ASSERT_TRUE(off::popupOpen(frame()));
    EXPECT_EQ(frame()->getPopup()->frameRect().left, 450);
    ASSERT_TRUE(off::choosePopupEntry(frame(), SettingsMenu::kSize150));
    gui->idle();
    EXPECT_EQ(sizeRequests(1352, 335), 1);
    auto rect = host.getRect();
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->right, 1352);
    EXPECT_EQ(cairo_image_surface_get_width(frame()->getSurface()), 1352);

    click(450, 215, kRButton);
    ASSERT_TRUE(off::choosePopupEntry(frame(), SettingsMenu::kKnobLinear));
    EXPECT_EQ(gui->getKnobMode(), 2);
    std::ifstream in(settingsFile());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "size=150\nknobmode=linear\n");

    // The next window opens at the stored size; a knob mode the host sets wins.
    host.dispatch(effSetEditKnobMode, 0, 1);
    reopen();
    EXPECT_EQ(frame()->getScale(), 1.5);
    EXPECT_EQ(gui->getKnobMode(), 1);
    // A right click on a control is the control's.
    click(75, 72, kRButton);
    EXPECT_FALSE(off::popupOpen(frame()));
}
