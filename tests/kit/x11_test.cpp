// The kit in a real X server: the frame as a child of a window made by the
// test (as a host makes one), real input through XTest, and the window's
// pixels against the offscreen picture.
//
// Tolerance of the picture comparison: the window shows a copy of the frame's
// own image, so no pixel may differ by more than 2 levels per channel in more
// than 0.1% of the pixels (it is 0 with a 24-bit TrueColor visual).
#include <cairo.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// Ours and gtest before Xlib, whose macros (None, Bool, Status) clash.
#include "common/debug_trace.h"
#include "kit_test_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace kittest;

namespace {

// Only a hang reaches it.
constexpr auto kDeadline = std::chrono::seconds(60);

std::vector<std::string> traces;
void traceSink(void*, const char* message, const k27::TraceValue&) {
    traces.emplace_back(message);
}

class X11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY)";
        // A busy server may refuse or drop a connection for a moment (EAGAIN, ECONNRESET).
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            errno = 0;
            if ((display = XOpenDisplay(nullptr)) || (errno != EAGAIN && errno != ECONNRESET) ||
                std::chrono::steady_clock::now() > deadline)
                break;
            usleep(2000);
        }
        ASSERT_NE(display, nullptr) << "cannot open DISPLAY " << std::getenv("DISPLAY");
        int event, error, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
        // The host's window, top-level, at a known place.
        parent =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 40, 30, 300, 200, 0, 0, 0);
        XMapRaised(display, parent);
        XSync(display, False);
        traces.clear();
        k27::setTraceSink(traceSink, nullptr);
    }
    void TearDown() override {
        delete frame;
        frame = nullptr;
        k27::setTraceSink(nullptr, nullptr);
        if (display) {
            if (parent) XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    void openFrame() {
        frame = new CFrame(CRect(0, 0, 300, 200), reinterpret_cast<void*>(parent), &owner,
                           k27::kit::PlatformKind::X11);
        ASSERT_TRUE(frame->isOpen());
        // A background with structure, so that a shifted or scaled copy shows.
        CBitmap* background = makeBitmap(300, 200, [](int x, int y) -> uint32_t {
            return ((x * 255 / 300) << 16) | ((y * 255 / 200) << 8) | ((x ^ y) & 0xFF);
        });
        frame->setBackground(background);
        background->forget();
        settle();
    }

    // One idle of the frame after the server has carried out every request of this test.
    void settle() {
        XSync(display, False);
        frame->idle();
    }

    // Idles the frame until done(). The server and the frame's own connection answer in their
    // own time; only a frame that never gets there reaches the deadline.
    bool idleUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < end) {
            settle();
            if (done()) return true;
            usleep(2000);
        }
        return false;
    }

    // Override-redirect windows of the root that are mapped: the frame's pop-ups, as far as the
    // server has carried out the frame's requests.
    int popupsShown() {
        Window root, parentOut, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parentOut, &children, &count);
        int shown = 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
                a.map_state == IsViewable)
                ++shown;
        }
        if (children) XFree(children);
        return shown;
    }

    // How many pixels of the host's window differ from the frame's offscreen picture.
    int differingFromOffscreen() {
        const std::vector<uint32_t> shown = screenshot();
        if (shown.size() != 300u * 200u) return 300 * 200;
        cairo_surface_t* s = frame->getSurface();
        cairo_surface_flush(s);
        const unsigned char* image = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x) {
                const uint32_t a =
                    reinterpret_cast<const uint32_t*>(image + y * stride)[x] & 0xFFFFFF;
                const uint32_t b = shown[static_cast<size_t>(y * 300 + x)];
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) {
                        ++differing;
                        break;
                    }
            }
        return differing;
    }

    CPoint rootOf(CCoord x, CCoord y) {
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display, parent, DefaultRootWindow(display), x, y, &rx, &ry, &child);
        return CPoint(rx, ry);
    }
    void moveTo(CCoord x, CCoord y) {
        const CPoint p = rootOf(x, y);
        XTestFakeMotionEvent(display, -1, p.h, p.v, 0);
        XSync(display, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display, 1, down, 0);
        XSync(display, False);
    }
    void click(CCoord x, CCoord y) {
        moveTo(x, y);
        button(true);
        button(false);
    }
    void typeKey(KeySym sym) {
        const KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XSync(display, False);
    }
    // 0xRRGGBB of the screen inside the host's window.
    std::vector<uint32_t> screenshot() {
        XImage* image = XGetImage(display, parent, 0, 0, 300, 200, AllPlanes, ZPixmap);
        std::vector<uint32_t> pixels;
        if (!image) return pixels;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }

    Display* display = nullptr;
    Window parent = 0;
    FakeOwner owner;
    Recorder listener;
    CFrame* frame = nullptr;
};

} // namespace

TEST_F(X11Test, OpenFailsCleanlyWithABadParentOrWithoutADisplay) {
    frame = new CFrame(CRect(0, 0, 300, 200), reinterpret_cast<void*>(uintptr_t{0x7ffffff0}),
                       &owner, k27::kit::PlatformKind::X11);
    EXPECT_FALSE(frame->isOpen());
    frame->idle(); // a frame that is not open may still be idled and deleted
    delete frame;
    frame = new CFrame(CRect(0, 0, 300, 200), nullptr, &owner, k27::kit::PlatformKind::X11);
    EXPECT_FALSE(frame->isOpen());
    delete frame;
    frame = nullptr;

    const std::string saved = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    frame = new CFrame(CRect(0, 0, 300, 200), reinterpret_cast<void*>(parent), &owner,
                       k27::kit::PlatformKind::X11);
    setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_FALSE(frame->isOpen());
    EXPECT_EQ(traces, (std::vector<std::string>{"CFrame: parent window does not exist",
                                                "CFrame: no parent window",
                                                "CFrame: cannot open the X display"}));
}

TEST_F(X11Test, WindowIsAnEmbeddedChildAndShowsTheOffscreenPicture) {
    openFrame();
    CBitmap* cap = solidBitmap(26, 26, 0xD0D0D0);
    auto* knob = new CKnob(CRect(100, 60, 126, 86), &listener, 0, cap, nullptr);
    cap->forget();
    knob->setValue(0.3f);
    frame->addView(knob);
    auto* text = new CTextEdit(CRect(20, 150, 120, 164), &listener, 1, "K27 Reverb");
    text->setFontColor(kBlackCColor);
    text->setBackColor(kWhiteCColor);
    frame->addView(text);
    // The frame shows its picture through its own connection: wait until the server has it.
    constexpr int kTolerance = 300 * 200 / 1000;
    ASSERT_TRUE(idleUntil([&] { return differingFromOffscreen() <= kTolerance; }))
        << differingFromOffscreen() << " pixels differing from the offscreen picture";

    // One child window, mapped, with _XEMBED_INFO = {0, mapped}.
    Window root, parentOut, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, parent, &root, &parentOut, &children, &count);
    ASSERT_EQ(count, 1u);
    const Window child = children[0];
    XFree(children);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, child, &attributes);
    EXPECT_EQ(attributes.map_state, IsViewable);
    EXPECT_EQ(attributes.width, 300);
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    const Atom xembed = XInternAtom(display, "_XEMBED_INFO", False);
    ASSERT_EQ(XGetWindowProperty(display, child, xembed, 0, 2, False, xembed, &type, &format,
                                 &items, &after, &data),
              Success);
    ASSERT_EQ(items, 2u);
    EXPECT_EQ(reinterpret_cast<long*>(data)[1] & 1, 1);
    XFree(data);

    // Cover the window and uncover it again without any idle in between (a
    // host that idles rarely): the server repaints it by itself, while it
    // carries out the destruction of the cover.
    const Window cover =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 600, 400, 0, 0, 0x00FF00);
    XMapRaised(display, cover);
    XSync(display, False);
    XDestroyWindow(display, cover);
    XSync(display, False);
    EXPECT_LE(differingFromOffscreen(), kTolerance)
        << "pixels differing from the offscreen picture";
}

TEST_F(X11Test, RealPointerDragTurnsAKnobInLinearMode) {
    openFrame();
    owner.knobMode = 2;
    CBitmap* cap = solidBitmap(26, 26, 0xD0D0D0);
    auto* knob = new CKnob(CRect(100, 150, 126, 176), &listener, 4, cap, nullptr);
    cap->forget();
    frame->addView(knob);
    settle();

    moveTo(113, 163);
    button(true);
    for (int i = 1; i <= 10; ++i)
        moveTo(113, 163 - 10 * i); // 100 px up, leaving the window
    button(false);
    ASSERT_TRUE(idleUntil([&] { return owner.gestures.size() == 2; }));
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-6);
    EXPECT_EQ(owner.gestures, (std::vector<int32_t>{+5, -5}));

    // The wheel (buttons 4 and 5): a notch is a fiftieth of the range, a five-hundredth with
    // Shift, and the burst is one gesture that the first quiet idle ends (on the test's clock).
    static int32_t now = 0;
    k27::kit::setTickSource([] { return now; });
    knob->setWheelInc(1.0f);
    const size_t dragReports = listener.reports.size();
    moveTo(113, 163);
    XTestFakeButtonEvent(display, 4, True, 0);
    XTestFakeButtonEvent(display, 4, False, 0);
    XSync(display, False);
    ASSERT_TRUE(idleUntil([&] { return owner.gestures.size() == 3; }));
    EXPECT_NEAR(knob->getValue(), 0.52f, 1e-6);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    XTestFakeKeyEvent(display, shift, True, 0);
    XTestFakeButtonEvent(display, 5, True, 0);
    XTestFakeButtonEvent(display, 5, False, 0);
    XTestFakeKeyEvent(display, shift, False, 0);
    XSync(display, False);
    ASSERT_TRUE(idleUntil([&] { return listener.reports.size() == dragReports + 2; }));
    EXPECT_NEAR(knob->getValue(), 0.518f, 1e-6);
    EXPECT_EQ(owner.gestures.size(), 3u) << "one gesture for the burst";
    now += CKnob::kWheelQuietTicks;
    settle();
    EXPECT_EQ(owner.gestures, (std::vector<int32_t>{+5, -5, +5, -5}));
    k27::kit::setTickSource(nullptr);
}

TEST_F(X11Test, TextFieldTakesTheKeyboardFocusOnlyWhileEditing) {
    openFrame();
    auto* field = new CTextEdit(CRect(20, 20, 80, 34), &listener, 2000, "100");
    frame->addView(field);
    settle();
    // The host has the focus.
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    XSync(display, False);

    click(30, 25);
    ASSERT_TRUE(idleUntil([&] { return frame->isEditing(); }));
    // The focus moves through the editor's own connection: wait for the
    // server to have carried that request out.
    const auto focusIs = [&](Window w) {
        Window focus;
        int revert;
        XGetInputFocus(display, &focus, &revert);
        return focus == w;
    };
    EXPECT_TRUE(idleUntil([&] { return !focusIs(parent); }))
        << "the editor's window took the focus";
    for (KeySym k : {XK_1, XK_5, XK_0, XK_Return})
        typeKey(k);
    ASSERT_TRUE(idleUntil([&] { return !frame->isEditing(); }));
    EXPECT_EQ(field->getText(), "150");
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_TRUE(idleUntil([&] { return focusIs(parent); })) << "and gave it back";

    // Escape gives it back too, keeping the old text.
    click(30, 25);
    ASSERT_TRUE(idleUntil([&] { return frame->isEditing() && !focusIs(parent); }));
    typeKey(XK_9);
    typeKey(XK_Escape);
    ASSERT_TRUE(idleUntil([&] { return !frame->isEditing(); }));
    EXPECT_EQ(field->getText(), "150");
    EXPECT_TRUE(idleUntil([&] { return focusIs(parent); }));

    // The host taking the focus away commits what was typed.
    click(30, 25);
    ASSERT_TRUE(idleUntil([&] { return frame->isEditing() && !focusIs(parent); }));
    typeKey(XK_7);
    ASSERT_TRUE(idleUntil([&] { return field->getEditText() == "7"; }));
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    ASSERT_TRUE(idleUntil([&] { return !frame->isEditing(); }));
    EXPECT_EQ(field->getText(), "7");
    EXPECT_EQ(listener.reports.size(), 2u);
}

TEST_F(X11Test, OptionMenuPopsUpItsOwnWindowAndReportsTheChosenEntry) {
    openFrame();
    auto* menu = new COptionMenu(CRect(100, 10, 141, 24), &listener, 1009, nullptr, nullptr, 0);
    for (const char* e : {"Load Bank", "-", "Save Bank", "Load Program"})
        menu->addEntry(e);
    frame->addView(menu);
    settle();

    click(110, 15);
    ASSERT_TRUE(idleUntil([&] { return frame->getPopup() != nullptr; }));
    // An override-redirect window of the root shows it (the frame opens it with
    // a round trip, so the server shows it by now).
    EXPECT_EQ(popupsShown(), 1);

    const CRect entry = frame->getPopup()->entryRect(3);
    click(entry.left + 10, entry.top + entry.height() / 2);
    ASSERT_TRUE(idleUntil([&] { return !listener.reports.empty(); }));
    EXPECT_FLOAT_EQ(listener.reports[0].value, 3.0f);
    EXPECT_EQ(frame->getPopup(), nullptr);
    // The frame closes it without waiting for the server: the next click must not reach the
    // pop-up's grab.
    ASSERT_TRUE(idleUntil([&] { return popupsShown() == 0; }));

    // A press outside cancels.
    click(110, 15);
    ASSERT_TRUE(idleUntil([&] { return frame->getPopup() != nullptr; }));
    click(280, 190);
    ASSERT_TRUE(idleUntil([&] { return frame->getPopup() == nullptr; }));
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(X11Test, ClicksQueuedForAClosedPopupAreDroppedAndItsGrabEndsWithIt) {
    openFrame();
    auto* menu = new COptionMenu(CRect(100, 10, 141, 24), &listener, 1005, nullptr, nullptr, 0);
    for (const char* e : {"one", "two", "three", "four"})
        menu->addEntry(e);
    frame->addView(menu);
    // A text field under the whole pop-up: a click that reaches the editor opens it, wherever
    // it lands (at the entry's place, or at the pop-up's own coordinates taken as the frame's).
    auto* field = new CTextEdit(CRect(0, 26, 300, 200), &listener, 7, "beneath");
    frame->addView(field);
    settle();
    const auto grabbed = [&] {
        // Another client cannot grab the pointer while the pop-up holds it.
        const int status = XGrabPointer(display, parent, False, ButtonPressMask, GrabModeAsync,
                                        GrabModeAsync, None, None, CurrentTime);
        if (status == GrabSuccess) XUngrabPointer(display, CurrentTime);
        XSync(display, False);
        return status == AlreadyGrabbed;
    };

    // A host that idles rarely: the user double-clicks an entry before the next idle.
    click(110, 15);
    ASSERT_TRUE(idleUntil([&] { return frame->getPopup() != nullptr; }));
    EXPECT_TRUE(grabbed());
    const CRect entry = frame->getPopup()->entryRect(2);
    click(entry.left + 10, entry.top + entry.height() / 2);
    click(entry.left + 10, entry.top + entry.height() / 2);
    ASSERT_TRUE(idleUntil([&] { return !listener.reports.empty(); }));
    for (int i = 0; i < 5; ++i)
        settle();
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 1005);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 2.0f);
    EXPECT_FALSE(frame->isEditing()) << "the second click reached the control beneath";
    EXPECT_EQ(frame->getPopup(), nullptr);
    EXPECT_FALSE(grabbed());
    // The editor takes clicks again.
    click(150, 100);
    EXPECT_TRUE(idleUntil([&] { return frame->isEditing(); }));
    frame->setFocusView(nullptr);

    // A menu disabled while its pop-up is open (the editor arming a mode) closes it, and the
    // frame's deletion ungrabs too.
    click(110, 15);
    ASSERT_TRUE(idleUntil([&] { return frame->getPopup() != nullptr; }));
    menu->setMouseEnabled(false);
    settle();
    EXPECT_EQ(frame->getPopup(), nullptr);
    EXPECT_FALSE(grabbed());
    menu->setMouseEnabled(true);
    click(110, 15);
    ASSERT_TRUE(idleUntil([&] { return frame->getPopup() != nullptr; }));
    EXPECT_TRUE(grabbed());
    delete frame;
    frame = nullptr;
    EXPECT_FALSE(grabbed());
}

TEST_F(X11Test, FileDialogMapsAsATransientTopLevelAndAClickChooses) {
    char pattern[] = "/tmp/k27-x11-dialog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    for (const char* f : {"first.fxb", "second.fxb", "other.fxp"})
        std::ofstream(folder / f) << "x";
    openFrame();
    std::vector<k27::kit::FileDialogResult> results;
    k27::kit::FileDialogOptions options;
    options.title = "Load Preset Bank";
    options.extension = "fxb";
    options.folder = folder;
    options.scale = 1.5;
    ASSERT_TRUE(frame->openFileDialog(
        options, [&](const k27::kit::FileDialogResult& r) { results.push_back(r); }));
    k27::kit::FileDialog* dialog = frame->getFileDialog();

    // A mapped top-level window of the root, transient for the host's window, with the title.
    const auto findDialog = [&]() -> Window {
        Window root, parentOut, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parentOut, &children, &count);
        Window found = 0;
        for (unsigned i = 0; i < count; ++i) {
            Window owner = 0;
            XWindowAttributes a;
            if (XGetTransientForHint(display, children[i], &owner) && owner == parent &&
                XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                !a.override_redirect)
                found = children[i];
        }
        if (children) XFree(children);
        return found;
    };
    Window window = 0;
    ASSERT_TRUE(idleUntil([&] { return (window = findDialog()) != 0; }));
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(display, window, &name));
    EXPECT_STREQ(name, "Load Preset Bank");
    XFree(name);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_EQ(attributes.width, dialog->pixelWidth());
    EXPECT_EQ(attributes.height, dialog->pixelHeight());

    // It shows its picture.
    const auto differing = [&] {
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (!image) return attributes.width * attributes.height;
        cairo_surface_t* s = dialog->getSurface();
        int count = 0;
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                if ((XGetPixel(image, x, y) & 0xFFFFFF) != k27::kit::offscreen::pixel(s, x, y))
                    ++count;
        XDestroyImage(image);
        return count;
    };
    EXPECT_TRUE(idleUntil([&] { return differing() == 0; })) << differing();

    // Real clicks: the second file, then the Open button.
    const auto clickAt = [&](const CRect& r) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), r.left + r.width() / 2,
                              r.top + r.height() / 2, &x, &y, &child);
        XTestFakeMotionEvent(display, -1, x, y, 0);
        button(true);
        button(false);
    };
    ASSERT_EQ(dialog->getEntries()[2].name, "second.fxb");
    clickAt(dialog->entryRect(2));
    ASSERT_TRUE(idleUntil([&] { return dialog->getSelection() == 2; }));
    clickAt(dialog->buttonRect(k27::kit::FileDialog::Button::Accept));
    ASSERT_TRUE(idleUntil([&] { return !results.empty(); }));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], folder / "second.fxb");
    EXPECT_EQ(frame->getFileDialog(), nullptr);
    EXPECT_TRUE(idleUntil([&] { return findDialog() == 0; })) << "its window is gone";
    EXPECT_TRUE(listener.reports.empty());

    // Keys: the dialog takes the focus when it shows, and gives it back to the host when
    // Escape cancels it.
    const auto focusIs = [&](Window w) {
        Window focus;
        int revert;
        XGetInputFocus(display, &focus, &revert);
        return focus == w;
    };
    XSetInputFocus(display, parent, RevertToParent, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(frame->openFileDialog(
        options, [&](const k27::kit::FileDialogResult& r) { results.push_back(r); }));
    ASSERT_TRUE(idleUntil([&] { return (window = findDialog()) != 0 && focusIs(window); }));
    typeKey(XK_Down);
    ASSERT_TRUE(idleUntil([&] { return frame->getFileDialog()->getSelection() == 0; }));
    typeKey(XK_Escape);
    ASSERT_TRUE(idleUntil([&] { return results.size() == 2; }));
    EXPECT_FALSE(results[1].has_value());
    EXPECT_TRUE(idleUntil([&] { return focusIs(parent); }));
    std::filesystem::remove_all(folder);
}

// At scale 2 the window is twice the frame's size and shows its image pixel for
// pixel; the real pointer's screen positions reach the frame halved, and the
// pop-up is drawn at the frame's scale.
TEST_F(X11Test, AFrameAtScaleTwoFillsATwiceAsLargeWindow) {
    openFrame();
    auto* menu = new COptionMenu(CRect(100, 10, 141, 24), &listener, 1009, nullptr, nullptr, 0);
    for (const char* e : {"Load Bank", "-", "Save Bank", "Load Program"})
        menu->addEntry(e);
    frame->addView(menu);
    frame->setScale(2.0);
    XResizeWindow(display, parent, 600, 400); // as the host does when asked to
    settle();

    Window root, parentOut, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, parent, &root, &parentOut, &children, &count);
    ASSERT_EQ(count, 1u);
    XWindowAttributes child;
    XGetWindowAttributes(display, children[0], &child);
    XFree(children);
    EXPECT_EQ(child.width, 600);
    EXPECT_EQ(child.height, 400);
    XImage* shown = XGetImage(display, parent, 0, 0, 600, 400, AllPlanes, ZPixmap);
    ASSERT_NE(shown, nullptr);
    for (auto [x, y] : {std::pair{0, 0}, {599, 399}, {301, 17}, {450, 250}})
        EXPECT_EQ(XGetPixel(shown, x, y) & 0xFFFFFF,
                  k27::kit::offscreen::pixel(frame->getSurface(), x, y))
            << x << "," << y;
    XDestroyImage(shown);

    click(220, 30); // the menu at (110, 15) on the frame
    ASSERT_TRUE(idleUntil([&] { return frame->getPopup() != nullptr; }));
    const CRect entry = frame->getPopup()->entryRect(3);
    EXPECT_EQ(cairo_image_surface_get_height(frame->getPopup()->getSurface()),
              2 * frame->getPopup()->frameRect().height());
    click(2 * (entry.left + 10), 2 * entry.top + entry.height());
    ASSERT_TRUE(idleUntil([&] { return !listener.reports.empty(); }));
    EXPECT_FLOAT_EQ(listener.reports[0].value, 3.0f);
}

TEST_F(X11Test, ThousandOpenCloseCyclesAndAHostThatDestroysItsWindowFirst) {
    for (int i = 0; i < 1000; ++i) {
        auto* f = new CFrame(CRect(0, 0, 300, 200), reinterpret_cast<void*>(parent), &owner,
                             k27::kit::PlatformKind::X11);
        ASSERT_TRUE(f->isOpen()) << "cycle " << i;
        f->addView(new CTextEdit(CRect(0, 0, 50, 14), &listener, 1, "x"));
        f->idle();
        delete f;
    }
    XSync(display, False);
    Window root, parentOut, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, parent, &root, &parentOut, &children, &count);
    if (children) XFree(children);
    EXPECT_EQ(count, 0u) << "every editor window was destroyed";

    openFrame();
    XDestroyWindow(display, parent);
    parent = 0;
    settle();
    frame->setDirty();
    frame->idle();
}
