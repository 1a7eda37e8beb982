// The editor's LV2 UI (K27_lv2ui.so, loaded with dlopen as suil loads it) on a real X server,
// beside the DSP instance (through liblilv) in a small host of the test's own: what the UI writes
// goes to the DSP's ports, what the DSP tells its notify port goes to the UI's port_event, and
// the UI is idled as a host idles it. Input is synthetic X events on the UI's window.
#include "core/factory_bank.h"
#include "core/reverb_core.h"
#include "lv2/messages.h"
#include "lv2/port_map.h"
#include "lilv_wiring.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h> // after the LV2 headers: its macros (Bool, None) clash with them

namespace {

using namespace k27::lv2;
using namespace std::chrono_literals;

const std::string kBundle = K27_LV2_BUNDLE;

// A wait gives up after this long, which only a hang reaches.
constexpr auto kDeadline = 20s;

// What the UI asked of its host, in order.
struct Write {
    enum Kind { Port, Message, Grab, Release } kind;
    uint32_t port = 0;
    float value = 0.0f;
    std::vector<uint8_t> atom;
};

class Lv2Ui : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server (DISPLAY)";
        setenv("LV2_PATH",
               (std::filesystem::path(kBundle).parent_path().string() + ":/usr/lib/lv2").c_str(),
               1);
        char pattern[] = "/tmp/k27-lv2-ui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);

        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, kPluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr);
        ids = MessageUrids(&mapFeature);

        // The DSP instance, with its worker run by the test between blocks.
        dsp = lilv_plugin_instantiate(plugin, 48000.0, dspFeatures);
        ASSERT_NE(dsp, nullptr);
        k27test::wireAndActivate(dsp, audio, ports, control.data(), notify.data());
        worker = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(dsp, LV2_WORKER__interface));
        ASSERT_NE(worker, nullptr);

        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 901, 223, 0, 0, 0);
        XMapWindow(display, parent);
        XSync(display, False);

        // Never unloaded: the caches of the window libraries it brings (X11, cairo, fontconfig)
        // live to the end of the process, where the leak checker still knows whose they are.
        library =
            dlopen((kBundle + "/K27_lv2ui.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(library, nullptr) << dlerror();
        auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor = entry(0);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_EQ(entry(1), nullptr);
        EXPECT_STREQ(descriptor->URI, kUiUri);
        idleInterface = static_cast<const LV2UI_Idle_Interface*>(
            descriptor->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idleInterface, nullptr);
    }

    void TearDown() override {
        if (ui) descriptor->cleanup(ui);
        if (library) dlclose(library);
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
        if (dsp) {
            lilv_instance_deactivate(dsp);
            lilv_instance_free(dsp);
        }
        if (world) lilv_world_free(world);
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    LV2UI_Handle instantiate(const LV2_Feature* const* features) {
        return descriptor->instantiate(descriptor, kPluginUri, (kBundle + "/").c_str(),
                                       &Lv2Ui::writeFunction, this, &widget, features);
    }
    void open() {
        ui = instantiate(uiFeatures);
        ASSERT_NE(ui, nullptr);
        // A host sends every control port when a UI opens.
        for (uint32_t p = kFirstControl; p < kControlIn; ++p)
            descriptor->port_event(ui, p, sizeof(float), 0, &ports[p]);
    }

    static void writeFunction(LV2UI_Controller controller, uint32_t port, uint32_t size,
                              uint32_t format, const void* buffer) {
        auto& self = *static_cast<Lv2Ui*>(controller);
        Write w{format == 0 ? Write::Port : Write::Message, port, 0.0f, {}};
        if (format == 0 && size == sizeof(float))
            std::memcpy(&w.value, buffer, sizeof(float));
        else if (format == self.ids.atomEventTransfer) {
            const auto* bytes = static_cast<const uint8_t*>(buffer);
            w.atom.assign(bytes, bytes + size);
        } else
            ADD_FAILURE() << "a write of format " << format << " to port " << port;
        self.writes.push_back(w);
    }
    static void touchFunction(LV2UI_Feature_Handle handle, uint32_t port, bool grabbed) {
        static_cast<Lv2Ui*>(handle)->writes.push_back(
            {grabbed ? Write::Grab : Write::Release, port, 0.0f, {}});
    }
    static int resizeFunction(LV2UI_Feature_Handle handle, int width, int height) {
        static_cast<Lv2Ui*>(handle)->size = {width, height};
        return 0;
    }
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& ids = static_cast<Lv2Ui*>(handle)->uris;
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    }
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, uint32_t size,
                                      const void* data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<Lv2Ui*>(handle)->work.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle, uint32_t, const void*) {
        return LV2_WORKER_SUCCESS;
    }

    // One turn of the host: the UI's writes so far go to the DSP's ports, the DSP runs a block
    // (and its worker, and another block), its notices go to the UI, and the UI idles.
    void turn() {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, &mapFeature);
        lv2_atom_forge_set_buffer(&forge, control.data(), control.size());
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_sequence_head(&forge, &frame, 0);
        for (; delivered < writes.size(); ++delivered) {
            const Write& w = writes[delivered];
            if (w.kind == Write::Port && w.port >= kFirstControl && w.port < kFirstMeter)
                ports[w.port] = w.value;
            if (w.kind == Write::Message && w.port == kControlIn) {
                lv2_atom_forge_frame_time(&forge, 0);
                lv2_atom_forge_write(&forge, w.atom.data(), static_cast<uint32_t>(w.atom.size()));
            }
        }
        lv2_atom_forge_pop(&forge, &frame);
        for (int block = 0; block < 2; ++block) {
            auto* out = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
            out->atom.type = 0;
            out->atom.size = static_cast<uint32_t>(notify.size() - sizeof(LV2_Atom));
            lilv_instance_run(dsp, 64);
            auto* in = reinterpret_cast<LV2_Atom_Sequence*>(control.data());
            in->atom.size = sizeof(LV2_Atom_Sequence_Body);
            for (const auto& request : std::exchange(work, {}))
                worker->work(dsp->lv2_handle, respond, this, static_cast<uint32_t>(request.size()),
                             request.data());
            LV2_ATOM_SEQUENCE_FOREACH(out, event) {
                descriptor->port_event(ui, kNotifyOut,
                                       static_cast<uint32_t>(sizeof(LV2_Atom) + event->body.size),
                                       ids.atomEventTransfer, &event->body);
            }
            for (uint32_t p = kFirstMeter; p < kControlIn; ++p)
                descriptor->port_event(ui, p, sizeof(float), 0, &ports[p]);
        }
        EXPECT_EQ(idleInterface->idle(ui), 0);
    }
    // Turns until `done` holds or the deadline passes; says whether it holds.
    bool turnUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            turn();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
    }

    // Synthetic pointer input on the UI's window, in its coordinates.
    void pointer(int type, int x, int y) {
        XEvent e{};
        e.type = type;
        if (type == MotionNotify) {
            e.xmotion = {};
            e.xmotion.type = MotionNotify;
            e.xmotion.display = display;
            e.xmotion.window = static_cast<Window>(reinterpret_cast<uintptr_t>(widget));
            e.xmotion.root = DefaultRootWindow(display);
            e.xmotion.x = x;
            e.xmotion.y = y;
            e.xmotion.x_root = x;
            e.xmotion.y_root = y;
            e.xmotion.state = Button1Mask;
            e.xmotion.same_screen = True;
        } else {
            e.xbutton.type = type;
            e.xbutton.display = display;
            e.xbutton.window = static_cast<Window>(reinterpret_cast<uintptr_t>(widget));
            e.xbutton.root = DefaultRootWindow(display);
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.x_root = x;
            e.xbutton.y_root = y;
            e.xbutton.button = Button1;
            e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            e.xbutton.same_screen = True;
        }
        const long mask = type == MotionNotify  ? PointerMotionMask
                          : type == ButtonPress ? ButtonPressMask
                                                : ButtonReleaseMask;
        XSendEvent(display, static_cast<Window>(reinterpret_cast<uintptr_t>(widget)), True, mask,
                   &e);
        XSync(display, False);
    }

    // The program store as the DSP saves it.
    k27::ReverbCore& saved() {
        const std::vector<uint8_t> blob = k27test::savedState(dsp);
        EXPECT_FALSE(blob.empty());
        auto lock = core.lock();
        EXPECT_EQ(core.restoreState(blob.data(), blob.size()), 0);
        return core;
    }

    Request request(const Write& w) const {
        return parseRequest(ids, reinterpret_cast<const LV2_Atom*>(w.atom.data()),
                            static_cast<uint32_t>(w.atom.size()));
    }

    std::string folder;
    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map mapFeature{this, &Lv2Ui::map};
    LV2_Worker_Schedule scheduleFeature{this, &Lv2Ui::schedule};
    LV2UI_Touch touchFeature{this, &Lv2Ui::touchFunction};
    LV2UI_Resize resizeFeature{this, &Lv2Ui::resizeFunction};
    LV2_Feature mapEntry{LV2_URID__map, &mapFeature};
    LV2_Feature workerEntry{LV2_WORKER__schedule, &scheduleFeature};
    LV2_Feature parentEntry{LV2_UI__parent, nullptr};
    LV2_Feature touchEntry{LV2_UI__touch, &touchFeature};
    LV2_Feature resizeEntry{LV2_UI__resize, &resizeFeature};
    LV2_Feature idleEntry{LV2_UI__idleInterface, nullptr};
    const LV2_Feature* dspFeatures[3] = {&mapEntry, &workerEntry, nullptr};
    const LV2_Feature* uiFeatures[6] = {&mapEntry,    &parentEntry, &touchEntry,
                                        &resizeEntry, &idleEntry,   nullptr};

    MessageUrids ids;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* dsp = nullptr;
    const LV2_Worker_Interface* worker = nullptr;
    float audio[4][64] = {};
    float ports[kPortCount] = {};
    std::vector<uint8_t> control = std::vector<uint8_t>(kAtomBufferSize);
    std::vector<uint8_t> notify = std::vector<uint8_t>(kAtomBufferSize);
    std::vector<std::vector<uint8_t>> work;

    Display* display = nullptr;
    Window parent = 0;
    void* library = nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    LV2UI_Handle ui = nullptr;
    LV2UI_Widget widget = nullptr;
    std::pair<int, int> size{0, 0};
    std::vector<Write> writes;
    size_t delivered = 0;
    k27::ReverbCore core;
};

TEST_F(Lv2Ui, OpensInTheParentWindowAndAsksForTheBank) {
    parentEntry.data = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
    open();
    // The widget is the editor's own window, a child of the parent, at the panel's size.
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, parent, &root, &up, &children, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(widget), children[0]);
    XFree(children);
    EXPECT_EQ(size, std::make_pair(901, 223));
    // Its first word to the plug-in asks for the bank; opening writes no port (a session's
    // values stay as they are).
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes[0].port, kControlIn);
    EXPECT_EQ(request(writes[0]).kind, RequestKind::SendBank);
    for (const Write& w : writes)
        EXPECT_NE(w.kind, Write::Port) << w.port;
    EXPECT_TRUE(turnUntil([] { return true; }));

    descriptor->cleanup(ui);
    ui = nullptr;
    XSync(display, False);
    ASSERT_TRUE(XQueryTree(display, parent, &root, &up, &children, &count));
    EXPECT_EQ(count, 0u);
    if (children) XFree(children);
}

// The host's ui:scaleFactor sizes the editor while the user has stored no size of their own.
TEST_F(Lv2Ui, TheHostsScaleFactorSizesTheEditorUnlessTheUserChoseASize) {
    parentEntry.data = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
    float factor = 0;
    const LV2_Options_Option options[] = {{LV2_OPTIONS_INSTANCE, 0, map(this, LV2_UI__scaleFactor),
                                           sizeof(float), map(this, LV2_ATOM__Float), &factor},
                                          {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature optionsEntry{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature* features[] = {&mapEntry,  &parentEntry,  &resizeEntry,
                                     &idleEntry, &optionsEntry, nullptr};
    const struct {
        float factor;
        const char* stored; // the settings file's text, or null for none
        std::pair<int, int> size;
    } cases[] = {
        {2.0f, nullptr, {1802, 446}},
        {1.0f, nullptr, {901, 223}},
        {1.4f, nullptr, {1352, 335}}, // the nearest size the editor has
        {2.0f, "size=100\n", {901, 223}},
        {-3.0f, nullptr, {901, 223}}, // nonsense: the desktop's size
    };
    unsetenv("GDK_SCALE");
    const std::string settings = folder + "/K27/settings";
    for (const auto& c : cases) {
        std::filesystem::remove(settings);
        if (c.stored) {
            std::filesystem::create_directories(folder + "/K27");
            std::ofstream(settings) << c.stored;
        }
        factor = c.factor;
        size = {0, 0};
        ui = instantiate(features);
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(size, c.size) << c.factor << (c.stored ? " with a stored size" : "");
        descriptor->cleanup(ui);
        ui = nullptr;
    }
}

TEST_F(Lv2Ui, WithoutAParentWindowOrAMapInstantiationFails) {
    const LV2_Feature* noParent[] = {&mapEntry, &idleEntry, nullptr};
    EXPECT_EQ(instantiate(noParent), nullptr);
    parentEntry.data = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
    const LV2_Feature* noMap[] = {&parentEntry, &idleEntry, nullptr};
    EXPECT_EQ(instantiate(noMap), nullptr);
    EXPECT_TRUE(writes.empty());
}

TEST_F(Lv2Ui, AKnobDragWritesThePortBetweenTouchesAndReachesTheCore) {
    parentEntry.data = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
    open();
    turn();
    writes.clear();
    delivered = 0;
    // The decay knob (parameter 8): its centre, then a drag upwards and to the side.
    constexpr uint32_t kDecayPort = kFirstControl + 8;
    const int x = 25 + 398 + 22 + 13, y = -10 + 47 + 22 + 13;
    pointer(ButtonPress, x, y);
    pointer(MotionNotify, x + 10, y - 20);
    pointer(MotionNotify, x + 15, y - 40);
    pointer(ButtonRelease, x + 15, y - 40);
    ASSERT_TRUE(turnUntil([&] {
        for (const Write& w : writes)
            if (w.kind == Write::Release) return true;
        return false;
    }));
    // Grab, one or more writes of the decay port, release: nothing else in between.
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes.front().kind, Write::Grab);
    EXPECT_EQ(writes.front().port, kDecayPort);
    EXPECT_EQ(writes.back().kind, Write::Release);
    EXPECT_EQ(writes.back().port, kDecayPort);
    for (size_t k = 1; k + 1 < writes.size(); ++k) {
        EXPECT_EQ(writes[k].kind, Write::Port);
        EXPECT_EQ(writes[k].port, kDecayPort);
    }
    const float last = writes[writes.size() - 2].value;
    EXPECT_NE(last, FactoryBank[0].values[8]);
    turn();
    EXPECT_EQ(saved().parameter(8), PortMap().normalized(8, last));
}

TEST_F(Lv2Ui, AProgramChosenInTheBarReachesTheCoreAndThePortsFollow) {
    parentEntry.data = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
    open();
    // The favourites strip knows its programs once the bank's names arrived.
    int32_t favourite = -1;
    for (int32_t p = 0; p < kNumPrograms && favourite < 0; ++p)
        if (FactoryBank[p].name[0] == '1') favourite = p;
    ASSERT_GE(favourite, 0);
    turn();
    turn();
    writes.clear();
    delivered = 0;
    // Favourite cell 1 of the strip at (191, 6), eight cells over 120 pixels.
    pointer(ButtonPress, 191 + 7, 6 + 6);
    pointer(ButtonRelease, 191 + 7, 6 + 6);
    ASSERT_TRUE(turnUntil([&] {
        for (const Write& w : writes)
            if (w.kind == Write::Message && request(w).kind == RequestKind::SelectProgram)
                return true;
        return false;
    }));
    const auto chosen = std::find_if(writes.begin(), writes.end(), [&](const Write& w) {
        return w.kind == Write::Message && request(w).kind == RequestKind::SelectProgram;
    });
    EXPECT_EQ(request(*chosen).program, favourite);
    turn();
    EXPECT_EQ(saved().currentProgram(), favourite);
    // The UI set the host's ports to the program's values.
    const PortMap portMap;
    ASSERT_TRUE(turnUntil([&] {
        for (int32_t i = 0; i < kParamCount; ++i)
            if (std::fabs(portMap.normalized(i, ports[kFirstControl + i]) -
                          FactoryBank[favourite].values[i]) > 0x1p-24f)
                return false;
        return true;
    }));
}

} // namespace
