// The editor against a real X server (the test command starts Xvfb).
#include "editor_fixture.h"

#include <X11/Xlib.h> // after the fixture: its macros (None, Bool) clash with C++ names

namespace {

using namespace k27::kit;

class EditorX11Test : public k27test::EditorTest {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (DISPLAY)";
        EditorTest::SetUp(); // opens offscreen first
        gui->close();
        setDefaultPlatform(PlatformKind::X11);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display != nullptr) {
            if (gui != nullptr) gui->close();
            if (parent != 0) XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
        setDefaultPlatform(PlatformKind::Offscreen);
        if (fx != nullptr) EditorTest::TearDown();
    }
    Window makeParent() {
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 901, 223, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);
        return parent;
    }
    Display* display = nullptr;
    Window parent = 0;
};

TEST_F(EditorX11Test, BadParentWindowAnswersZero) {
    k27test::TraceLog log;
    EXPECT_EQ(host.editOpen(0x7fffff0), 0); // no such window
    EXPECT_TRUE(log.has("cegui::open() NO WINDOW"));
    EXPECT_EQ(gui->frame, nullptr);
    host.editIdle();
    fx->setProgram(3);
    EXPECT_EQ(fx->getProgram(), 3);
    // A real parent works afterwards, also over many cycles.
    const Window w = makeParent();
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(host.editOpen(w), 1) << "cycle " << i;
        host.editIdle();
        host.editClose();
    }
    ASSERT_EQ(host.editOpen(w), 1);
    EXPECT_EQ(gui->programSelector->shownProgram.load(), 3);
}

} // namespace
