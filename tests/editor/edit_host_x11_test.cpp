// The built plug-in in the editor host on a real X server, driven by synthetic
// input (xdotool): what a user clicks reaches the effect as the host sees it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "editor_fixture.h"

#include <X11/Xlib.h> // after the fixture: its macros (None, Bool) clash with C++ names

namespace {

using namespace std::chrono_literals;

// Waits on the host process and the X server give up after this long, which only a hang
// reaches.
constexpr auto kDeadline = 60s;

// Polls until done() holds or the deadline has passed; says whether it holds.
template <class Done> bool waitFor(Done done) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
}

const std::string kPlugin = std::string(K27_BINARY_DIR) + "/plugin/K27.so";
const std::string kEditHost = std::string(K27_BINARY_DIR) + "/tools/edit-host/k27-edit-host";

struct Dump {
    int program = -1;
    std::map<int, float> params;
    int automations = 0;
};

// One k27-edit-host process with its stdin and stdout.
class EditHost {
  public:
    // `fileAnswer` empty: the host cannot select files (it answers 0 to "openFileSelector").
    bool start(const std::string& configDir, const std::string& fileAnswer) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
            setenv("HOME", (configDir + "/home").c_str(), 1); // where the editor's dialog starts
            if (fileAnswer.empty())
                execl(kEditHost.c_str(), kEditHost.c_str(), kPlugin.c_str(),
                      static_cast<char*>(nullptr));
            else
                execl(kEditHost.c_str(), kEditHost.c_str(), "--file-answer", fileAnswer.c_str(),
                      kPlugin.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toHost = in[1];
        fromHost = out[0];
        std::string line;
        while (readLine(line, kDeadline))
            if (line.rfind("ready ", 0) == 0) {
                window = line.substr(6);
                return true;
            }
        return false;
    }

    ~EditHost() {
        if (pid > 0) {
            send("quit");
            int status = 0;
            for (int i = 0; i < 50 && waitpid(pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(100ms);
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        if (toHost >= 0) close(toHost);
        if (fromHost >= 0) close(fromHost);
    }

    void send(const std::string& command) {
        const std::string line = command + "\n";
        (void)!write(toHost, line.data(), line.size());
    }

    bool readLine(std::string& line, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const size_t nl = buffer.find('\n');
            if (nl != std::string::npos) {
                line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fromHost, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) return false;
            char chunk[4096];
            const ssize_t n = read(fromHost, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer.append(chunk, size_t(n));
        }
    }

    // The host's state once `done` holds (the editor takes the synthetic input
    // in its own time), or the last one seen at the deadline.
    template <class Done> Dump dumpWhen(Done done) {
        Dump d;
        waitFor([&] { return done(d = dump()); });
        return d;
    }

    Dump dump() {
        send("dump");
        Dump d;
        std::string line;
        while (readLine(line, kDeadline)) {
            if (line == "end-dump") break;
            std::istringstream s(line);
            std::string kind;
            s >> kind;
            if (kind == "program")
                s >> d.program;
            else if (kind == "param") {
                int i;
                float v;
                s >> i >> v;
                d.params[i] = v;
            } else if (kind == "automate")
                ++d.automations;
        }
        return d;
    }

    // Synthetic input through XTest, in the editor window's coordinates.
    void click(int x, int y) {
        xdotool("mousemove --sync --window " + window + " " + std::to_string(x) + " " +
                std::to_string(y) + " click 1");
    }
    void xdotool(const std::string& args) {
        const std::string command = "xdotool " + args + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    pid_t pid = -1;
    std::string window;

  private:
    int toHost = -1, fromHost = -1;
    std::string buffer;
};

class EditHostX11Test : public k27test::EditorTest {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (DISPLAY)";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs xdotool";
        ASSERT_TRUE(std::filesystem::exists(kEditHost)) << kEditHost;
        ASSERT_TRUE(std::filesystem::exists(kPlugin)) << kPlugin;
        // The offscreen editor in this process gives the pop-up geometry.
        EditorTest::SetUp();
        std::filesystem::create_directories(configDir + "/home");
        ASSERT_TRUE(editHost.start(configDir, hostFileAnswer()));
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display != nullptr) XCloseDisplay(display);
        EditorTest::TearDown();
    }
    // The file the host's selector answers; empty for a host without one.
    virtual std::string hostFileAnswer() { return configDir + "/bank.fxb"; }

    // The editor's own file dialog: a mapped top-level window, transient for the host's.
    Window fileDialog() {
        for (const Window w : shownTopLevels(false)) {
            Window owner = 0;
            if (XGetTransientForHint(display, w, &owner)) return w;
        }
        return 0;
    }
    bool hasFocus(Window w) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return w != 0 && focus == w;
    }
    static std::function<bool(const Dump&)> preDelayIs(float v) {
        return [v](const Dump& d) {
            return d.params.count(0) && std::abs(d.params.at(0) - v) < 1e-5f;
        };
    }
    // Types 150 ms into program 0's Pre Delay field; returns once the host has the value and
    // the field has given the keyboard back.
    void typePreDelay150() {
        ASSERT_NO_FATAL_FAILURE(openValueEntry(74, 110));
        editHost.xdotool("key --clearmodifiers ctrl+a BackSpace");
        editHost.xdotool("type --delay 30 150");
        editHost.xdotool("key Return");
        ASSERT_NEAR(editHost.dumpWhen(preDelayIs(0.75f)).params.at(0), 0.75f, 1e-5);
        ASSERT_TRUE(waitFor([&] { return !editorHasFocus(); })) << "the value entry gave it back";
    }
    // "Restore Factory Presets" from the file menu: it asks first, with the keyboard focus on
    // its question, and Return goes ahead. Returns once program 0 is the factory's again.
    void restoreFactoryPresets() {
        ASSERT_NO_FATAL_FAILURE(choose(873, 12, 9));
        ASSERT_TRUE(waitFor([&] { return editorHasFocus(); })) << "the question is up";
        editHost.xdotool("key Return");
        const Dump d = editHost.dumpWhen(preDelayIs(0.201712f));
        EXPECT_EQ(d.program, 0);
        EXPECT_NEAR(d.params.at(0), 0.201712f, 1e-5);
        ASSERT_TRUE(waitFor([&] { return !editorHasFocus(); })) << "the question gave it back";
    }
    // Waits for the dialog to show with the keyboard focus, then types `keys` into it.
    void typeIntoDialog(const std::string& keys) {
        ASSERT_TRUE(waitFor([&] { return hasFocus(fileDialog()); })) << "the dialog is up";
        editHost.xdotool(keys);
    }

    // Mapped override-redirect windows of the root: the editor's pop-ups, as
    // far as the server has carried out the editor's requests.
    int popupsShown() { return static_cast<int>(shownTopLevels(true).size()); }

    // The root's mapped children, override-redirect ones or the others.
    std::vector<Window> shownTopLevels(bool overrideRedirect) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        std::vector<Window> shown;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) &&
                bool(a.override_redirect) == overrideRedirect && a.map_state == IsViewable)
                shown.push_back(children[i]);
        }
        if (children != nullptr) XFree(children);
        return shown;
    }

    // Whether the editor's window (the one child of the host's window) has the
    // keyboard focus, as it takes it for a value entry.
    bool editorHasFocus() {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, std::stoul(editHost.window), &root, &parent, &children, &count);
        const Window editor = count == 1 ? children[0] : 0;
        if (children != nullptr) XFree(children);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return editor != 0 && focus == editor;
    }

    // Opens the value entry of the knob at (x, y) with a click; returns once
    // typed keys go to it.
    void openValueEntry(int x, int y) {
        editHost.click(x, y);
        ASSERT_TRUE(waitFor([&] { return editorHasFocus(); })) << "the value entry opened";
    }

    // Chooses entry `index` of the menu at (menuX, menuY) with two clicks, the
    // second once the pop-up shows; returns once the pop-up is gone.
    void choose(int menuX, int menuY, int index) {
        const CRect e = popupEntry(menuX, menuY, index);
        ASSERT_FALSE(e.isEmpty()) << index;
        editHost.click(menuX, menuY);
        ASSERT_TRUE(waitFor([&] { return popupsShown() == 1; })) << "the pop-up opened";
        editHost.click(e.left + e.width() / 2, e.top + e.height() / 2);
        ASSERT_TRUE(waitFor([&] { return popupsShown() == 0; })) << "the pop-up closed";
    }

    // Where entry `index` of a menu's pop-up lies, in frame coordinates.
    CRect popupEntry(int menuX, int menuY, int index) {
        click(menuX, menuY);
        const CRect r = k27::kit::offscreen::popupEntryRect(frame(), index);
        frame()->closePopup();
        return r;
    }

    EditHost editHost;
    Display* display = nullptr;
};

TEST_F(EditHostX11Test, FavouriteCellSelectsItsProgram) {
    editHost.click(191 + 4 * 15 + 7, 12);
    EXPECT_EQ(editHost.dumpWhen([](const Dump& d) { return d.program == 49; }).program, 49);
}

TEST_F(EditHostX11Test, ProgramChosenInThePopUp) {
    ASSERT_NO_FATAL_FAILURE(choose(449, 12, 60));
    EXPECT_EQ(editHost.dumpWhen([](const Dump& d) { return d.program == 60; }).program, 60);
}

TEST_F(EditHostX11Test, TypedPreDelayReachesTheHostOnce) {
    editHost.send("clear");
    editHost.dump(); // a round trip: the host has forgotten its requests before typing starts
    ASSERT_NO_FATAL_FAILURE(openValueEntry(74, 110));
    editHost.xdotool("key --clearmodifiers ctrl+a BackSpace");
    editHost.xdotool("type --delay 30 150");
    editHost.xdotool("key Return");
    const Dump d =
        editHost.dumpWhen([](const Dump& d) { return d.params.count(0) && d.params.at(0) > 0.7f; });
    EXPECT_NEAR(d.params.at(0), 0.75f, 1e-5);
    EXPECT_EQ(d.automations, 1); // the host shows and saves what plays
}

TEST_F(EditHostX11Test, BankSavedAndLoadedThroughTheFileMenu) {
    // Pre Delay of program 0 to 150 ms, save the bank, restore the factory
    // programs, load the bank: 150 ms again.
    ASSERT_NO_FATAL_FAILURE(typePreDelay150());
    ASSERT_NO_FATAL_FAILURE(choose(873, 12, 0)); // Save Preset Bank...
    const std::string bank = configDir + "/bank.fxb";
    // Written to a temporary file and renamed: once it exists it is whole.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(bank); }));
    EXPECT_EQ(std::filesystem::file_size(bank), 18588u);
    ASSERT_NO_FATAL_FAILURE(restoreFactoryPresets());
    ASSERT_NO_FATAL_FAILURE(choose(873, 12, 1)); // Load Preset Bank...
    const Dump d = editHost.dumpWhen(preDelayIs(0.75f));
    EXPECT_EQ(d.program, 0);
    EXPECT_NEAR(d.params.at(0), 0.75f, 1e-5);
}

// A host that cannot select files: the whole file menu still works, through the editor's own
// dialog.
class EditHostOwnDialogX11Test : public EditHostX11Test {
  protected:
    std::string hostFileAnswer() override { return {}; }
};

TEST_F(EditHostOwnDialogX11Test, ABankSavedThroughTheEditorsDialogLoadsBack) {
    ASSERT_NO_FATAL_FAILURE(typePreDelay150());
    ASSERT_NO_FATAL_FAILURE(choose(873, 12, 0)); // Save Preset Bank...
    // The offered name is selected: typing replaces it, and the extension is added.
    ASSERT_NO_FATAL_FAILURE(typeIntoDialog("type --delay 30 mine"));
    editHost.xdotool("key Return");
    const std::string bank = configDir + "/home/mine.fxb";
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(bank); }));
    EXPECT_EQ(std::filesystem::file_size(bank), 18588u);
    ASSERT_TRUE(waitFor([&] { return fileDialog() == 0; })) << "the dialog closed";
    ASSERT_NO_FATAL_FAILURE(restoreFactoryPresets());
    ASSERT_NO_FATAL_FAILURE(choose(873, 12, 1));                  // Load Preset Bank...
    ASSERT_NO_FATAL_FAILURE(typeIntoDialog("type --delay 30 m")); // type to find: mine.fxb
    editHost.xdotool("key Return");
    const Dump d = editHost.dumpWhen(preDelayIs(0.75f));
    EXPECT_EQ(d.program, 0);
    EXPECT_NEAR(d.params.at(0), 0.75f, 1e-5);
}

} // namespace
