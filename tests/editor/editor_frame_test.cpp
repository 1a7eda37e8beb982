// The editor window: rectangle, layout pixels, life cycle and robustness.
#include <cstring>
#include <vector>

#include <cairo.h>

#include "editor_fixture.h"

namespace {

using k27test::EditorTest;
using namespace k27::kit;

// Tells the red knob handle apart from the panel: red above 150 with green and blue both under
// 110. For example, 0xD0170F (208, 23, 15) passes.
bool reddish(uint32_t rgb) {
    const int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    return r > 150 && g < 110 && b < 110;
}

// Returns the frame's whole backing image as raw bytes, stride times height, so that two pictures
// can be compared byte for byte.
std::vector<unsigned char> picture(CFrame* frame) {
    // Reading one pixel makes the offscreen frame redraw its dirty regions first. The flush then
    // makes cairo finish pending drawing before the data is read.
    offscreen::pixel(frame, 0, 0); // redraws what is dirty
    cairo_surface_t* s = frame->getSurface();
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int bytes = cairo_image_surface_get_stride(s) * cairo_image_surface_get_height(s);
    return std::vector<unsigned char>(data, data + bytes);
}

// The editor must report the same 0, 0, 901, 223 rectangle whether or not its window exists.
TEST_F(EditorTest, RectIsTheSameOpenAndClosed) {
    for (bool open : {true, false}) {
        if (!open) gui->close();
        ERect* r = nullptr;
        ASSERT_TRUE(gui->getRect(&r));
        EXPECT_EQ(r->top, 0);
        EXPECT_EQ(r->left, 0);
        EXPECT_EQ(r->bottom, 223);
        EXPECT_EQ(r->right, 901);
    }
    // Through the host's own request too.
    auto rect = host.getRect();
    // This is an assert and not an expect because the two lines below dereference the optional.
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->right, 901);
    EXPECT_EQ(rect->bottom, 223);
}

// Each case puts the handle at a fixed offset from the knob's corner (62, 59): at 0 it is at (69,
// 78), at 0.5 at (75, 63), and at 1 at (81, 78).
TEST_F(EditorTest, KnobHandleSitsWhereTheValuePutsIt) {
    // "Pre Delay": a large knob at (62, 59), radius 13, inset 4.
    const struct {
        int param;
        float value;
        int x, y;
    } cases[] = {
        {0, 0.0f, 62 + 7, 59 + 19},  // lower left
        {0, 0.5f, 62 + 13, 59 + 4},  // top
        {0, 1.0f, 62 + 19, 59 + 19}, // lower right
    };
    for (const auto& c : cases) {
        fx->setParameter(c.param, c.value);
        gui->idle();
        EXPECT_TRUE(reddish(offscreen::pixel(frame(), c.x, c.y)))
            << "parameter " << c.param << " at " << c.value << ": " << std::hex
            << offscreen::pixel(frame(), c.x, c.y);
    }
    // And not where another value would put it.
    fx->setParameter(0, 0.0f);
    gui->idle();
    // Going back to 0 must clear the red at the lower right spot, which shows that the handle was
    // redrawn and not painted over.
    EXPECT_FALSE(reddish(offscreen::pixel(frame(), 62 + 19, 59 + 19)));
}

TEST_F(EditorTest, ValueFieldShowsItsTextCentredInBrown) {
    fx->setParameter(0, 0.5f); // 100 ms
    gui->idle();
    char text[256];
    gui->valueDisplays[0]->getDisplayText(text);
    EXPECT_STREQ(text, "100");
    // Brown text pixels inside the field (55, 104)-(93, 117), balanced about its centre.
    int left = 999, right = -1, count = 0;
    for (int y = 104; y < 117; ++y)
        for (int x = 55; x < 93; ++x) {
            const uint32_t p = offscreen::pixel(frame(), x, y);
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            // Brown means red more than 30 above green and green above blue. The red < 235 check
            // leaves out the near-white edges of anti-aliasing.
            if (r > g + 30 && g > b && r < 235) { // brown on white, anti-aliased
                ++count;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    EXPECT_GT(count, 10);
    // The midpoint of the outermost brown columns must lie within 2.5 px of 74, the centre of
    // columns 55 to 93.
    EXPECT_NEAR((left + right) / 2.0, 74.0, 2.5);
    // The field's corners stay white.
    EXPECT_EQ(offscreen::pixel(frame(), 56, 105), 0xFFFFFFu);
}

// The failure message turns a byte offset into x, y using 4 bytes per pixel and 901 pixels per
// row. For example, offset 3612 is pixel 903, which is (2, 1).
TEST_F(EditorTest, ReopeningGivesTheSamePicture) {
    fx->setProgram(30);
    gui->idle();
    const auto first = picture(frame());
    for (int i = 0; i < 2; ++i) {
        gui->close();
        EXPECT_EQ(gui->frame, nullptr);
        ASSERT_TRUE(gui->open(nullptr));
        gui->idle();
        const auto again = picture(frame());
        ASSERT_EQ(again.size(), first.size());
        int differing = 0, firstAt = -1;
        for (size_t b = 0; b < first.size(); ++b)
            if (again[b] != first[b]) {
                ++differing;
                if (firstAt < 0) firstAt = int(b);
            }
        EXPECT_EQ(differing, 0) << "reopen " << i << ", first at pixel " << firstAt / 4 % 901 << ","
                                << firstAt / 4 / 901;
        EXPECT_EQ(gui->mode, Normal);
        // Program 30 sits in favourite slot 2, and selected counts slots from 1.
        EXPECT_EQ(gui->favourites->selected.load(), 2);
    }
}

TEST_F(EditorTest, ManyOpenCloseCyclesKeepWorking) {
    // Leaks show up under AddressSanitizer at exit.
    for (int i = 0; i < 1000; ++i) {
        gui->close();
        ASSERT_TRUE(gui->open(nullptr)) << "cycle " << i;
        gui->idle();
    }
    // An open on top of an open window replaces it.
    ASSERT_TRUE(gui->open(nullptr));
    fx->setParameter(0, 0.5f);
    gui->idle();
    EXPECT_FLOAT_EQ(gui->knobs[0]->getValue(), 0.5f);
}

// With no window, every path into the editor must stay silent: no trace, no focus, no program
// change from the favourites call, and no text entry open. Meanwhile the effect still stores 0.25.
TEST_F(EditorTest, ClosedEditorIgnoresEverything) {
    gui->close();
    k27test::TraceLog log;
    fx->setParameter(0, 0.25f);   // reaches the editor's setParameter
    fx->setParameter(1500, 1.0f); // an unknown command
    gui->setUIParameter(cegui::kFavourites, 4.0f / 7.0f);
    gui->setUIParameter(cegui::kSetFocus, -1.0f);
    gui->idle();
    EXPECT_TRUE(log.take().empty());
    EXPECT_FALSE(gui->focusShown);
    EXPECT_EQ(fx->getProgram(), 0);
    EXPECT_FLOAT_EQ(fx->getParameter(0), 0.25f); // the effect itself keeps working
    EXPECT_FALSE(gui->isEditing());
}

TEST_F(EditorTest, NoDisplayMeansNoWindowAndTheEffectCarriesOn) {
    gui->close();
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    unsetenv("DISPLAY");
    // X11 with DISPLAY unset cannot open a window, so editOpen answers 0 and the frame stays null.
    setDefaultPlatform(PlatformKind::X11);
    k27test::TraceLog log;
    EXPECT_EQ(host.editOpen(0), 0);
    // The platform and DISPLAY are put back straight after the call, before any check can fail, so
    // later tests still get the offscreen platform.
    setDefaultPlatform(PlatformKind::Offscreen);
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_TRUE(log.has("cegui::open() NO WINDOW"));
    EXPECT_EQ(gui->frame, nullptr);
    // Idle, program and parameter calls with no frame must go through. The program chosen
    // meanwhile (5) must show once a window finally opens.
    host.editIdle();
    fx->setProgram(5);
    fx->setParameter(3, 0.75f);
    EXPECT_FLOAT_EQ(fx->getParameter(3), 0.75f);
    // And it opens normally afterwards.
    EXPECT_TRUE(gui->open(nullptr));
    EXPECT_EQ(gui->programSelector->shownProgram.load(), 5);
}

} // namespace
