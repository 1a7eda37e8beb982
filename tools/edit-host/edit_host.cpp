// k27-edit-host: opens a VST 2 plug-in's editor in a top-level X11 window.
//
// The plug-in is loaded through the dlopen plug-in host exactly as a DAW loads
// it. The window has the size effEditGetRect reports (and takes the sizes the
// editor asks for later, audioMasterSizeWindow); the editor gets it as
// its parent through effEditOpen and effEditIdle about 30 times a second.
// Commands on stdin (one per line) or signals:
//   dump              the current program, the parameters and the recorded
//                     automation requests (also on SIGUSR1)
//   clear             forgets the recorded requests
//   screenshot FILE   writes the window's picture as PNG
//   quit              closes the editor and the plug-in (also on SIGTERM/SIGINT)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/plugin_host.h"

namespace {

// Each failure stage has its own exit status, so a calling script can tell where startup stopped.
// 0 is success and 1 is not used here.
constexpr int kExitUsage = 2, kExitPlugin = 3, kExitDisplay = 4, kExitEditor = 5;

// The signal handlers only set these flags. The main loop polls them, so the dump and the shutdown
// run outside signal context.
std::atomic<bool> dumpRequested{false};
std::atomic<bool> quitRequested{false};

void onDumpSignal(int) {
    dumpRequested.store(true);
}
void onQuitSignal(int) {
    quitRequested.store(true);
}

struct Options {
    std::string plugin;
    std::string fileAnswer;
    std::string screenshot;
    int screenshotAfter = 10; // idles before the screenshot
    int idles = -1;           // stop after this many idles; -1 runs until quit
    // -1 leaves the plug-in's current program untouched. The same holds for knobMode: it is sent
    // only when 0 or greater.
    int program = -1;
    int knobMode = -1;
    bool audio = false;
};

void usage(FILE* out) {
    std::fprintf(out, "usage: k27-edit-host [options] PLUGIN.so\n"
                      "  --file-answer PATH   answer the host file selector with PATH\n"
                      "  --screenshot FILE    write the window as PNG after --after idles\n"
                      "  --after N            idles before the screenshot (default 10)\n"
                      "  --idles N            exit after N idles (default: run until quit)\n"
                      "  --program N          select program N (0-based) before opening\n"
                      "  --knob-mode M        0 circular, 1 relative circular, 2 linear\n"
                      "  --audio              process quiet noise so that the meters move\n"
                      "stdin commands: dump, clear, screenshot FILE, quit; SIGUSR1 dumps\n");
}

// Returns false, which leads to usage on stderr and exit 2, in four cases: an option is missing
// its value, an option is unknown, a second positional argument is given, or there is no plug-in
// path. Numbers go through atoi, so "--idles x" becomes 0.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read that value again as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a == "--file-answer") {
            if (!value(o.fileAnswer)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--after") {
            if (!value(v)) return false;
            o.screenshotAfter = std::atoi(v.c_str());
        } else if (a == "--idles") {
            if (!value(v)) return false;
            o.idles = std::atoi(v.c_str());
        } else if (a == "--program") {
            if (!value(v)) return false;
            o.program = std::atoi(v.c_str());
        } else if (a == "--knob-mode") {
            if (!value(v)) return false;
            o.knobMode = std::atoi(v.c_str());
        } else if (a == "--audio") {
            o.audio = true;
        } else if (!a.empty() && a[0] == '-') {
            return false;
        } else if (o.plugin.empty()) {
            o.plugin = a;
        } else {
            return false;
        }
    }
    return !o.plugin.empty();
}

// The window's picture through XGetImage, written as PNG.
bool screenshot(Display* display, Window window, const std::string& path) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return false;
    // Reads the whole window in ZPixmap form. This fails, returning null, when the window cannot
    // be read, for example when it is not viewable.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    // Each RGB24 pixel is a 32-bit word with the top byte unused. The low 24 bits of each X pixel
    // value are stored unchanged.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height);
    // Cairo requires a flush before the image data is written directly and mark_dirty afterwards.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are addressed through the stride, which can be wider than width × 4 bytes.
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] =
                static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    cairo_surface_mark_dirty(surface);
    XDestroyImage(image);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// Writes one line per item and ends with "end-dump", so a reader on a pipe knows where the block
// stops. Only automate, begin-edit and end-edit requests are printed, in their recorded order.
// Other recorded opcodes are skipped.
void dump(k27::PluginHost& host) {
    const int32_t program = host.getProgram();
    std::printf("program %d \"%s\"\n", program, host.getProgramName().c_str());
    const int32_t count = host.effect()->numParams;
    for (int32_t i = 0; i < count; ++i)
        std::printf("param %d %.6f \"%s\" \"%s\"\n", i, host.getParameter(i),
                    host.getParameterName(i).c_str(), host.getParameterDisplay(i).c_str());
    for (const k27::HostRequest& r : host.requests()) {
        if (r.opcode == audioMasterAutomate)
            std::printf("automate %d %.6f\n", r.index, r.opt);
        else if (r.opcode == audioMasterBeginEdit)
            std::printf("begin %d\n", r.index);
        else if (r.opcode == audioMasterEndEdit)
            std::printf("end %d\n", r.index);
    }
    std::printf("end-dump\n");
    std::fflush(stdout);
}

// One line from stdin if one is complete; never blocks.
bool readCommand(std::string& pending, std::string& line, bool& stdinOpen) {
    // Poll with a zero timeout drains whatever is readable without waiting. POLLHUP is accepted so
    // that end-of-file is read: read returns 0, stdinOpen goes false, and stdin is never polled
    // again.
    if (stdinOpen) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP))) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                stdinOpen = false;
                break;
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
    }
    // Each call hands out at most one line. A partial line stays in pending until its newline
    // arrives. Lines already buffered are still returned after stdin closes.
    const size_t end = pending.find('\n');
    if (end == std::string::npos) return false;
    line = pending.substr(0, end);
    pending.erase(0, end + 1);
    // Dropping a trailing carriage return makes CRLF input match the commands.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        usage(stderr);
        return kExitUsage;
    }
    // Line buffering sends each reply line to a piped reader as soon as it is complete.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    k27::PluginHost host;
    // Static storage, so the path stays valid after the callback returns and the plug-in reads it.
    static char hostReturnPath[1024];
    if (!options.fileAnswer.empty()) {
        // Answering these canDo queries positively lets the plug-in use the host's file selector.
        host.setCanDo("openFileSelector", 1);
        host.setCanDo("closeFileSelector", 1);
        // Copied into the lambda so the answer does not depend on options.
        const std::string answer = options.fileAnswer;
        host.setFileSelector([answer](VstFileSelect* select) {
            char* out = select->returnPath;
            size_t size = static_cast<size_t>(select->sizeReturnPath);
            // When the plug-in supplies no buffer, the host fills in its own. snprintf truncates
            // to the size and always terminates the string.
            if (!out || size == 0) {
                out = hostReturnPath; // the host's own buffer, as the ABI allows
                size = sizeof hostReturnPath;
                select->returnPath = out;
                select->sizeReturnPath = static_cast<int32_t>(size);
            }
            std::snprintf(out, size, "%s", answer.c_str());
            select->nbReturnPath = 1;
            std::printf("file-selector \"%s\" -> \"%s\"\n", select->title, out);
            return true;
        });
    }
    if (!host.load(options.plugin)) {
        std::fprintf(stderr, "k27-edit-host: cannot load %s: %s\n", options.plugin.c_str(),
                     host.lastError().c_str());
        return kExitPlugin;
    }
    // The plug-in is opened, given its rate and block size, resumed and started before any program
    // change, knob mode, editor or processing call.
    host.open();
    host.setSampleRate(44100.0f);
    host.setBlockSize(512);
    host.resume();
    host.startProcess();
    if (options.program >= 0) host.setProgram(options.program);
    if (options.knobMode >= 0) host.dispatch(effSetEditKnobMode, 0, options.knobMode);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "k27-edit-host: cannot open the X display\n");
        return kExitDisplay;
    }
    // Falls back to 400 × 300 when the plug-in reports no rectangle. Each side is raised to at
    // least 1 because X rejects zero-sized windows.
    const std::optional<ERect> before = host.getRect();
    const int width = before ? before->right - before->left : 400;
    const int height = before ? before->bottom - before->top : 300;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                              static_cast<unsigned>(std::max(width, 1)),
                                              static_cast<unsigned>(std::max(height, 1)), 0, 0, 0);
    XStoreName(display, window, ("k27-edit-host: " + host.getEffectName()).c_str());
    // With WM_DELETE_WINDOW registered, closing the window from the window manager sends a
    // ClientMessage, which the loop turns into a quit.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    // The sync makes the window exist on the server before the editor is embedded in it.
    XSync(display, False);

    // The editor asks for a new size when the user picks one in it.
    host.setWindowSizer([&](int32_t w, int32_t h) {
        // Non-positive sizes are refused, and false tells the editor the resize failed. The lambda
        // holds display and window by reference, so it is cleared before they are destroyed.
        if (w <= 0 || h <= 0) return false;
        XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XFlush(display);
        return true;
    });
    if (!host.editOpen(static_cast<uintptr_t>(window))) {
        std::fprintf(stderr, "k27-edit-host: the editor did not open\n");
        XDestroyWindow(display, window);
        XCloseDisplay(display);
        return kExitEditor;
    }
    // Some editors know their size only once open.
    if (const std::optional<ERect> after = host.getRect()) {
        const int w = after->right - after->left, h = after->bottom - after->top;
        // Resizes only when the reported size is valid and differs from the size the window was
        // created with.
        if (w > 0 && h > 0 && (w != width || h != height))
            XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    }
    XSync(display, False);
    // "ready <window id>" tells a driving script that the editor is up.
    std::printf("ready %lu\n", static_cast<unsigned long>(window));

    // The handlers are installed only after setup. Until then these signals keep their default
    // action.
    std::signal(SIGUSR1, onDumpSignal);
    std::signal(SIGTERM, onQuitSignal);
    std::signal(SIGINT, onQuitSignal);

    // Quiet noise for the meters.
    std::vector<float> inL(512), inR(512), outL(512), outR(512);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    uint32_t noise = 1;

    std::string pending, line;
    bool stdinOpen = true;
    // 33 ms gives the roughly 30 idles a second that the editor expects.
    const auto period = std::chrono::milliseconds(33);
    auto next = std::chrono::steady_clock::now();
    // The quit flag is checked once per iteration, so a quit from a command, a signal or a
    // screenshot takes effect after the current iteration.
    for (int idles = 0; !quitRequested.load(); ++idles) {
        // All queued X events are drained first. Only the window manager's delete message is acted
        // on.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage &&
                static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
                quitRequested.store(true);
        }
        if (options.audio) {
            for (size_t i = 0; i < inL.size(); ++i) {
                noise = noise * 1664525u + 1013904223u;
                // The top 24 bits of the generator state, divided by 2^24, give a value in [0,1).
                // Shifting and scaling puts the samples in ±0.1, identical on both channels.
                inL[i] = inR[i] = (static_cast<float>(noise >> 8) / 16777216.0f - 0.5f) * 0.2f;
            }
            host.processReplacing(inputs, outputs, 512);
        }
        host.editIdle();
        // The screenshot is taken at iteration screenshotAfter (0-based), after a sync so that the
        // editor's drawing has reached the server. A failure always quits. Success quits only when
        // --idles is not given.
        if (!options.screenshot.empty() && idles == options.screenshotAfter) {
            XSync(display, False);
            if (!screenshot(display, window, options.screenshot)) {
                std::fprintf(stderr, "k27-edit-host: cannot write %s\n",
                             options.screenshot.c_str());
                quitRequested.store(true);
            } else if (options.idles < 0) {
                quitRequested.store(true); // a screenshot run ends with it
            }
        }
        // exchange clears the flag as it reads it, so one signal gives one dump.
        if (dumpRequested.exchange(false)) dump(host);
        while (readCommand(pending, line, stdinOpen)) {
            if (line == "dump") {
                dump(host);
            } else if (line == "clear") {
                host.clearRequests();
            } else if (line.rfind("screenshot ", 0) == 0) {
                XSync(display, False);
                const bool ok = screenshot(display, window, line.substr(11));
                std::printf("screenshot %s\n", ok ? "ok" : "failed");
            } else if (line == "quit") {
                quitRequested.store(true);
            } else if (!line.empty()) {
                std::printf("unknown command: %s\n", line.c_str());
            }
        }
        // With --idles N the loop runs N iterations, numbered 0..N−1. An N of 0 or 1 still runs
        // one iteration, since the check comes after the work.
        if (options.idles >= 0 && idles + 1 >= options.idles) break;
        // Deadlines are absolute so that work time does not add drift. If the loop falls more than
        // a period behind, for example after a slow screenshot, the schedule restarts from now
        // instead of running catch-up iterations back to back.
        next += period;
        std::this_thread::sleep_until(next);
        if (std::chrono::steady_clock::now() > next + period)
            next = std::chrono::steady_clock::now();
    }

    // Shutdown runs in reverse order of startup. The editor closes first, then the sizer is
    // cleared so it cannot touch the window. Processing stops and the plug-in is suspended and
    // closed before the window and display go.
    host.editClose();
    host.setWindowSizer({});
    host.stopProcess();
    host.suspend();
    host.close();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
