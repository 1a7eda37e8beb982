// The K27.lv2 bundle in the build tree, found, read and run by a small host built on liblilv, as
// Ardour and the LV2 command-line tools find it (LV2_PATH=<bundle folder>:/usr/lib/lv2); the
// output compared with the VST 2 module's, loaded through the test host.
#include "core/reverb_core.h"
#include "host/plugin_host.h"
#include "lv2/port_map.h"
#include "core/factory_bank.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/log/log.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace k27::lv2;

// Path of the bundle folder: the folder itself is read for K27_lv2.so and K27_lv2ui.so, and its
// parent goes first on LV2_PATH so lilv finds this build's bundle.
const std::string kBundle = K27_LV2_BUNDLE;
const std::string kVstModule = K27_MODULE_PATH;

// ---- host services: URIDs and a log that keeps what the plug-in says ----

struct HostServices {
    // URI to URID table shared by the plug-in (through mapFeature), lilv and the tests' own id()
    // calls, so every party gets the same number for a URI.
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> messages;

    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& ids = static_cast<HostServices*>(handle)->ids;
        // New URIs get the next number counting from 1, so 0 is never handed out. emplace keeps an
        // existing entry, so a repeated URI returns its first id: mapping A, B, then A gives 1, 2,
        // 1.
        auto [at, fresh] = ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1));
        return at->second;
    }
    // Formats into a 1024-byte buffer, so longer messages are cut to 1023 characters. The log type
    // is ignored. The return value is vsnprintf's count, which can exceed what was kept.
    static int vprintf(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
        char text[1024];
        const int n = std::vsnprintf(text, sizeof text, format, args);
        static_cast<HostServices*>(handle)->messages.emplace_back(text);
        return n;
    }
    // Variadic form required by LV2_Log_Log, forwarding to vprintf above.
    static int printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const int n = vprintf(handle, type, format, args);
        va_end(args);
        return n;
    }

    // The features carry `this` as their handle, so a HostServices must stay where it was built
    // while an instance or lilv can call back into it; a copy would still point at the original.
    LV2_URID_Map mapFeature{this, &HostServices::map};
    LV2_Log_Log logFeature{this, &HostServices::printf, &HostServices::vprintf};
    LV2_Feature mapEntry{LV2_URID__map, &mapFeature};
    LV2_Feature logEntry{LV2_LOG__log, &logFeature};
    // LV2 feature lists end in a null pointer; instances get this array unless a test passes its
    // own.
    const LV2_Feature* all[3] = {&mapEntry, &logEntry, nullptr};
    // True if any logged message contains `part` anywhere, so tests can match a phrase without the
    // full text.
    bool said(const std::string& part) const {
        for (const std::string& m : messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

// ---- the world: discovered once for all tests ----

class World {
  public:
    // LV2_PATH has to be set before lilv_world_load_all, which scans it once. If the URI is not
    // found, plugin stays null and every Lv2Test stops in SetUp.
    World() {
        setenv("LV2_PATH",
               (std::filesystem::path(kBundle).parent_path().string() + ":/usr/lib/lv2").c_str(),
               1);
        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, kPluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
    }
    // The plugin pointer belongs to the world and goes with it.
    ~World() { lilv_world_free(world); }
    // Returns a new node the caller must free with lilv_node_free.
    LilvNode* node(const char* uri) { return lilv_new_uri(world, uri); }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

// Built on first use and shared by all tests, so discovery and the LV2_PATH change happen once per
// test run.
World& world() {
    static World w;
    return w;
}

// ---- a plug-in instance with its port buffers ----

struct Stereo {
    // Frames start at 0.0f, so Stereo(n) is n frames of silence.
    explicit Stereo(size_t frames = 0) : left(frames), right(frames) {}
    // Compares element by element with float ==, so +0 and -0 count as equal, and any NaN makes
    // two signals unequal.
    bool operator==(const Stereo&) const = default;
    std::vector<float> left, right;
};

// A noise burst, then silence: the tail is the reverb's own.
Stereo testSignal(size_t frames) {
    // Fixed seed, so every call with the same length gives the same signal, and the LV2 and VST 2
    // runs get identical input.
    Stereo s(frames);
    uint32_t seed = 12345;
    // Only the first eighth is noise: 24000 frames give 3000 noisy frames, then silence.
    for (size_t n = 0; n < frames / 8; ++n) {
        // Linear congruential step in 32-bit unsigned arithmetic, which wraps by definition.
        seed = seed * 1664525u + 1013904223u;
        // The arithmetic shift leaves a signed 24-bit value in -8388608..8388607. Dividing by
        // 8388608 maps it into [-1, 1), and the 0.5 halves that.
        s.left[n] = static_cast<float>(static_cast<int32_t>(seed) >> 8) / 8388608.0f * 0.5f;
        seed = seed * 1664525u + 1013904223u;
        s.right[n] = static_cast<float>(static_cast<int32_t>(seed) >> 8) / 8388608.0f * 0.5f;
    }
    return s;
}

// Owns one LilvInstance and a float per port. Control and meter ports point into `ports` for the
// instance's whole life. Audio ports are reconnected on each render, and the atom ports are never
// connected.
class Instance {
  public:
    Instance(double rate, HostServices& services, const LV2_Feature* const* features = nullptr)
        : services(&services), ports(kPortCount, 0.0f) {
        // With no feature list given, the host's URID map and log are offered.
        instance =
            lilv_plugin_instantiate(world().plugin, rate, features ? features : services.all);
        // Instantiation failed: the object stays empty, tests check it through operator bool, and
        // the destructor does nothing.
        if (!instance) return;
        // Ports hold the description's defaults before connection, as a host would set them.
        for (int32_t i = 0; i < kParamCount; ++i)
            ports[kFirstControl + i] = defaults()[i];
        // Connects every port from kFirstControl up to kControlIn, meters included, to its slot in
        // `ports`. The vector is never resized, so the pointers stay valid.
        for (uint32_t p = kFirstControl; p < kControlIn; ++p)
            lilv_instance_connect_port(instance, p, &ports[p]);
        lilv_instance_activate(instance);
    }
    // Deactivate comes before free, in the order LV2 requires.
    ~Instance() {
        if (instance) {
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }
    explicit operator bool() const { return instance != nullptr; }

    // Read once from the plug-in's description and indexed by parameter: the slice from
    // kFirstControl up to kFirstMeter.
    static const std::vector<float>& defaults() {
        static const std::vector<float> values = [] {
            std::vector<float> d(kPortCount);
            lilv_plugin_get_port_ranges_float(world().plugin, nullptr, nullptr, d.data());
            return std::vector<float>(d.begin() + kFirstControl, d.begin() + kFirstMeter);
        }();
        return values;
    }
    // Returns a reference so tests can move a port between runs. The instance reads it on its next
    // run.
    float& control(int32_t index) { return ports[kFirstControl + index]; }
    float meter(Meter m) const { return ports[kFirstMeter + m]; }

    // Runs `in` through in blocks of `block` frames (separate input and output buffers, or the
    // same ones).
    Stereo render(const Stereo& in, size_t block, bool inPlace = false) {
        // out starts as a copy of the input, so in place the plug-in reads the signal from the
        // buffer it writes. source is a copy so `in` stays const while the ports point into it.
        Stereo out = in;
        Stereo source = in;
        // The last block takes what is left: 22050 frames in blocks of 64 are 344 full blocks and
        // one of 34 frames.
        for (size_t at = 0; at < in.left.size(); at += block) {
            const size_t n = std::min(block, in.left.size() - at);
            float* inL = inPlace ? &out.left[at] : &source.left[at];
            float* inR = inPlace ? &out.right[at] : &source.right[at];
            // Reconnected for every block because the pointers move along the buffers by `at`.
            lilv_instance_connect_port(instance, kInL, inL);
            lilv_instance_connect_port(instance, kInR, inR);
            lilv_instance_connect_port(instance, kOutL, &out.left[at]);
            lilv_instance_connect_port(instance, kOutR, &out.right[at]);
            lilv_instance_run(instance, static_cast<uint32_t>(n));
        }
        return out;
    }

    // Null if the plug-in offers no state interface. Callers here dereference it directly.
    const LV2_State_Interface* state() const {
        return static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    }

    // lilv's port callbacks, with the instance as user data.
    static void setPort(const char* symbol, void* data, const void* value, uint32_t size,
                        uint32_t) {
        // Only a 4-byte value whose symbol matches a parameter port is taken. Other symbols and
        // sizes are ignored.
        auto& self = *static_cast<Instance*>(data);
        for (int32_t i = 0; i < kParamCount; ++i)
            if (size == sizeof(float) && std::strcmp(symbol, kControlPorts[i].symbol) == 0)
                self.control(i) = *static_cast<const float*>(value);
    }
    // Hands lilv a pointer into `ports`, typed as atom Float through the same URID map the plug-in
    // uses, and null for symbols that are not parameters.
    static const void* getPort(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
        auto& self = *static_cast<Instance*>(data);
        for (int32_t i = 0; i < kParamCount; ++i)
            if (std::strcmp(symbol, kControlPorts[i].symbol) == 0) {
                *size = sizeof(float);
                *type = HostServices::map(self.services, LV2_ATOM__Float);
                return &self.control(i);
            }
        return nullptr;
    }

    // Borrowed. The HostServices must outlive the instance.
    HostServices* services;
    LilvInstance* instance = nullptr;
    std::vector<float> ports;
};

// ---- the state interface, called directly with our own store and retrieve ----

struct Property {
    // The stored bytes and the URID of their type, as the plug-in gave them to storeProperty.
    std::vector<uint8_t> value;
    uint32_t type = 0;
};
using Properties = std::map<uint32_t, Property>;

// Copies the bytes, since the plug-in's pointer need not outlive the call. A second store under
// the same key replaces the first.
LV2_State_Status storeProperty(LV2_State_Handle handle, uint32_t key, const void* value,
                               size_t size, uint32_t type, uint32_t) {
    auto& props = *static_cast<Properties*>(handle);
    const auto* bytes = static_cast<const uint8_t*>(value);
    props[key] = {std::vector<uint8_t>(bytes, bytes + size), type};
    return LV2_STATE_SUCCESS;
}

// A missing key gives null. Otherwise the size, type and POD|PORTABLE flags of what was stored
// come back.
const void* retrieveProperty(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) {
    auto& props = *static_cast<Properties*>(handle);
    auto at = props.find(key);
    if (at == props.end()) return nullptr;
    *size = at->second.value.size();
    *type = at->second.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    // An empty value still returns a non-null pointer with size 0, so the plug-in sees an empty
    // property rather than a missing one.
    static const uint8_t nothing = 0;
    return at->second.value.empty() ? &nothing : at->second.value.data();
}

class Lv2Test : public ::testing::Test {
  protected:
    // Runs before each Lv2Test and SameAsVst test, so each one gets its own config folder.
    void SetUp() override {
        ASSERT_NE(world().plugin, nullptr) << "the plug-in is not found under " << kBundle;
        // The VST 2 module writes its default bank under XDG_CONFIG_HOME; keep it out of $HOME.
        char pattern[] = "/tmp/k27-lv2-XXXXXX";
        // mkdtemp rewrites the XXXXXX in `pattern` itself, which is why pattern is a writable
        // array and is copied only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        configDir = pattern;
        setenv("XDG_CONFIG_HOME", configDir.c_str(), 1);
    }
    // Removes the folder and anything the VST 2 module wrote there.
    void TearDown() override { std::filesystem::remove_all(configDir); }

    // Uses the same table as the instance's URID map feature, so these ids match the keys and
    // types the plug-in uses.
    LV2_URID id(const char* uri) { return HostServices::map(&services, uri); }

    // The bank blob the instance saves (empty when save fails).
    std::vector<uint8_t> saveBlob(Instance& plugin) {
        Properties props;
        if (plugin.state()->save(plugin.instance->lv2_handle, storeProperty, &props, 0, nullptr) !=
            LV2_STATE_SUCCESS)
            return {};
        EXPECT_EQ(props[id(kBankUri)].type, id(LV2_ATOM__Chunk));
        return props[id(kBankUri)].value;
    }
    // The type is a parameter so a test can offer valid bytes under a type other than Chunk.
    LV2_State_Status restoreBlob(Instance& plugin, const std::vector<uint8_t>& blob,
                                 const char* type = LV2_ATOM__Chunk) {
        Properties props;
        props[id(kBankUri)] = {blob, id(type)};
        return plugin.state()->restore(plugin.instance->lv2_handle, retrieveProperty, &props, 0,
                                       nullptr);
    }

    std::string configDir;
    HostServices services;
    // Converts between a port's display value and the 0..1 value the bank keeps: normalized() one
    // way, portValue() the other.
    PortMap map;
};

// The factory bank with program `program` current, as the core writes it.
std::vector<uint8_t> factoryBlob(int32_t program) {
    // The bank is changed only while the lock is held. The factory records are copied in, so the
    // blob is independent of whatever the core starts with.
    k27::ReverbCore core;
    auto lock = core.lock();
    std::memcpy(core.bank().records, FactoryBank, sizeof core.bank().records);
    core.selectProgram(program);
    return core.saveState();
}

// The current program's values in a blob.
std::vector<float> currentValues(const std::vector<uint8_t>& blob) {
    // A blob the core refuses gives an empty vector, so callers that index it must check its size
    // first.
    k27::ReverbCore core;
    auto lock = core.lock();
    if (core.restoreState(blob.data(), blob.size()) != 0) return {};
    const ProgramRecord& record = core.bank()[core.currentProgram()];
    return std::vector<float>(record.values, record.values + kParamCount);
}

// Every factory preset of the bundle: URI and the port values it sets.
struct Preset {
    std::string uri;
    std::string label;
    std::map<std::string, float> values;
};

// Finds every resource lilv relates to the plug-in as a preset, loads each one's data, and
// collects its rdfs:label and the float port values its state sets.
std::vector<Preset> bundlePresets(HostServices& services) {
    World& w = world();
    LilvNode* presetClass = w.node(LV2_PRESETS__Preset);
    LilvNode* label = w.node(LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related(w.plugin, presetClass);
    std::vector<Preset> presets;
    LILV_FOREACH(nodes, i, related) {
        const LilvNode* node = lilv_nodes_get(related, i);
        // Preset data is loaded only on request, so the label and port values below are available
        // only after this.
        lilv_world_load_resource(w.world, node);
        Preset preset;
        preset.uri = lilv_node_as_uri(node);
        LilvNodes* labels = lilv_world_find_nodes(w.world, node, label, nullptr);
        // Only the first label is kept; with none, label stays empty.
        if (labels) preset.label = lilv_node_as_string(lilv_nodes_get_first(labels));
        lilv_nodes_free(labels);
        // A preset lilv cannot turn into a state keeps no values, which the size check in the
        // preset test catches.
        LilvState* state = lilv_state_new_from_world(w.world, &services.mapFeature, node);
        if (state) {
            lilv_state_emit_port_values(
                state,
                [](const char* symbol, void* data, const void* value, uint32_t size, uint32_t) {
                    // Only 4-byte values are kept, as floats keyed by port symbol.
                    if (size == sizeof(float))
                        static_cast<Preset*>(data)->values[symbol] =
                            *static_cast<const float*>(value);
                },
                &preset);
            lilv_state_free(state);
        }
        presets.push_back(std::move(preset));
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return presets;
}

// The number after the last '/', counted from 1, as a 0-based program: ".../presets/031" gives 30.
// A non-numeric tail makes std::stoi throw.
int32_t programOf(const std::string& presetUri) {
    return std::stoi(presetUri.substr(presetUri.rfind('/') + 1)) - 1;
}

// ---- the module ----

std::set<std::string> commandWords(const std::string& command, int column) {
    // Runs `command` through the shell and collects the 0-based column-th whitespace-separated
    // field of each line that has more fields than that. For the nm line "0000000000001234 T
    // lv2_descriptor", column 2 gives "lv2_descriptor". If the command cannot start, the set is
    // empty.
    std::set<std::string> words;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return words;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        char fields[3][512] = {};
        // Each field takes at most 511 characters, and only the first three fields of a line are
        // read.
        const int n = std::sscanf(line, "%511s %511s %511s", fields[0], fields[1], fields[2]);
        if (n > column) words.insert(fields[column]);
    }
    pclose(pipe);
    return words;
}

// The DSP module's dynamic exports are exactly the one entry point.
TEST(Lv2Module, ExportsOnlyTheDescriptorAndLinksNoWindowLibraries) {
    const std::string binary = kBundle + "/K27_lv2.so";
    EXPECT_EQ(commandWords("nm -D --defined-only '" + binary + "'", 2),
              (std::set<std::string>{"lv2_descriptor"}));
    const std::set<std::string> needed =
        commandWords("readelf -d '" + binary + "' | grep NEEDED | tr -d '[]'", 2);
    ASSERT_FALSE(needed.empty());
    for (const std::string& library : needed) {
        EXPECT_EQ(library.find("X11"), std::string::npos) << library;
        EXPECT_EQ(library.find("xcb"), std::string::npos) << library;
        EXPECT_EQ(library.find("cairo"), std::string::npos) << library;
    }
}

TEST(Lv2Module, TheEditorModuleExportsOnlyItsDescriptor) {
    const std::string binary = kBundle + "/K27_lv2ui.so";
    EXPECT_EQ(commandWords("nm -D --defined-only '" + binary + "'", 2),
              (std::set<std::string>{"lv2ui_descriptor"}));
}

// ---- the description ----

struct ExpectedPort {
    // Port symbol the description must give this parameter.
    const char* symbol;
    // URI of an LV2 unit.
    const char* unit; // null: a plain number
    // Expected range in display units, checked to a tolerance of 1e-4 of the maximum's size.
    float minimum;
    float maximum;
    // Whether the port must carry the port-props logarithmic property.
    bool logarithmic;
};

// Display units and ranges as the editor shows them.
const ExpectedPort kExpectedPorts[kParamCount] = {
    {"pre_delay", LV2_UNITS__ms, 0.0f, 200.0f, false},
    {"pre_symmetry", nullptr, -1.0f, 1.0f, false},
    {"early_size", LV2_UNITS__m, 0.3252f, 83.25f, true},
    {"early_diffusion", nullptr, 0.0f, 1.0f, false},
    {"early_symmetry", nullptr, -1.0f, 1.0f, false},
    {"late_size", LV2_UNITS__m, 2.6016f, 666.0009f, true},
    {"late_diffusion", nullptr, 0.0f, 1.0f, false},
    {"late_symmetry", nullptr, -1.0f, 1.0f, false},
    {"decay", LV2_UNITS__s, 0.01f, 100.0f, true},
    {"low_damp_freq", LV2_UNITS__hz, 20.0f, 20000.0f, true},
    {"low_damp", LV2_UNITS__db, -6.0f, 0.0f, false},
    {"high_damp_freq", LV2_UNITS__hz, 20.0f, 20000.0f, true},
    {"high_damp", LV2_UNITS__db, -6.0f, 0.0f, false},
    {"mod_rate", LV2_UNITS__hz, 0.0f, 2.0f, false},
    {"mod_depth", LV2_UNITS__ms, 0.0f, 1.0f, false},
    {"low_shelf_freq", LV2_UNITS__hz, 20.0f, 20000.0f, true},
    {"low_shelf", LV2_UNITS__db, -24.0f, 24.0f, false},
    {"high_shelf_freq", LV2_UNITS__hz, 20.0f, 20000.0f, true},
    {"high_shelf", LV2_UNITS__db, -24.0f, 24.0f, false},
    {"early_late_mix", nullptr, 0.0f, 1.0f, false},
    {"volume", LV2_UNITS__db, -24.0f, 0.0f, false},
    {"effect_mix", nullptr, 0.0f, 1.0f, false},
};

// Checks the description as lilv reads it, port by port, against kExpectedPorts and the factory
// bank.
TEST_F(Lv2Test, PortsAreTheTableInDisplayUnits) {
    World& w = world();
    const LilvPlugin* plugin = w.plugin;
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), kPortCount);
    EXPECT_STREQ(lilv_node_as_string(lilv_plugin_class_get_label(lilv_plugin_get_class(plugin))),
                 "Reverb Plugin");
    EXPECT_FALSE(lilv_plugin_has_latency(plugin));
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);
    lilv_nodes_free(required);
    LilvNode* hardRt = w.node(LV2_CORE__hardRTCapable);
    EXPECT_TRUE(lilv_plugin_has_feature(plugin, hardRt));
    LilvNode* stateIface = w.node(LV2_STATE__interface);
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, stateIface));

    LilvNode* audio = w.node(LV2_CORE__AudioPort);
    LilvNode* control = w.node(LV2_CORE__ControlPort);
    LilvNode* input = w.node(LV2_CORE__InputPort);
    LilvNode* output = w.node(LV2_CORE__OutputPort);
    LilvNode* unit = w.node(LV2_UNITS__unit);
    LilvNode* logarithmic = w.node("http://lv2plug.in/ns/ext/port-props#logarithmic");
    // Ports 0..3 are audio; those below kOutL are inputs and the rest outputs.
    for (uint32_t p = 0; p < 4; ++p) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, audio));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, p < kOutL ? input : output));
    }
    std::vector<float> mins(kPortCount), maxs(kPortCount), defs(kPortCount);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxs.data(), defs.data());
    for (int32_t i = 0; i < kParamCount; ++i) {
        const ExpectedPort& e = kExpectedPorts[i];
        const uint32_t p = kFirstControl + i;
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        SCOPED_TRACE(e.symbol);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), e.symbol);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, control) && lilv_port_is_a(plugin, port, input));
        // The tolerance scales with the range: for late_size, 1e-4 × 666.0009 allows about 0.067
        // m.
        EXPECT_NEAR(mins[p], e.minimum, 1e-4f * std::fabs(e.maximum));
        EXPECT_NEAR(maxs[p], e.maximum, 1e-4f * std::fabs(e.maximum));
        // The ends of the range are the table's ends exactly, and the default is program 1's.
        EXPECT_EQ(map.normalized(i, mins[p]), i == 10 || i == 12 ? 1.0f : 0.0f);
        // 0x1p-24f is 2^-24 of the 0..1 range; FactoryBank[0] holds the first program's values.
        EXPECT_LE(std::fabs(map.normalized(i, defs[p]) - FactoryBank[0].values[i]), 0x1p-24f);
        LilvNodes* units = lilv_port_get_value(plugin, port, unit);
        if (e.unit) {
            ASSERT_EQ(lilv_nodes_size(units), 1u);
            EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(units)), e.unit);
        } else {
            EXPECT_EQ(lilv_nodes_size(units), 0u);
        }
        lilv_nodes_free(units);
        EXPECT_EQ(lilv_port_has_property(plugin, port, logarithmic), e.logarithmic);
    }
    // Meter ports follow the parameters as control outputs with kMeterPorts' symbols.
    for (uint32_t m = 0; m < kMeterCount; ++m) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, kFirstMeter + m);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, control) && lilv_port_is_a(plugin, port, output));
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)),
                     kMeterPorts[m].symbol);
    }
    // The program bar's atom pair, which a host may leave unconnected.
    LilvNode* atomPort = w.node(LV2_ATOM__AtomPort);
    LilvNode* optional = w.node(LV2_CORE__connectionOptional);
    // Both atom ports must be marked connectionOptional; Instance relies on this and never
    // connects them.
    for (const uint32_t p : {kControlIn, kNotifyOut}) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
        EXPECT_TRUE(lilv_port_is_a(plugin, port, atomPort));
        EXPECT_TRUE(lilv_port_is_a(plugin, port, p == kControlIn ? input : output));
        EXPECT_TRUE(lilv_port_has_property(plugin, port, optional));
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)),
                     p == kControlIn ? "control" : "notify");
    }
    // Each node made through world().node() is freed here.
    for (LilvNode* n :
         {hardRt, stateIface, audio, control, input, output, unit, logarithmic, atomPort, optional})
        lilv_node_free(n);
}

// The UI must be declared as the one X11 UI, living in its own binary and requiring exactly a
// parent window, the URID map and the idle interface.
TEST_F(Lv2Test, TheEditorIsAnX11UiThatNeedsAParentAndIdleCalls) {
    World& w = world();
    LilvUIs* uis = lilv_plugin_get_uis(w.plugin);
    ASSERT_EQ(lilv_uis_size(uis), 1u);
    const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
    EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), kUiUri);
    LilvNode* x11 = w.node(LV2_UI__X11UI);
    EXPECT_TRUE(lilv_ui_is_a(ui, x11));
    char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
    EXPECT_EQ(std::filesystem::path(binary).filename(), "K27_lv2ui.so");
    lilv_free(binary);
    LilvNode* required = w.node(LV2_CORE__requiredFeature);
    LilvNodes* features = lilv_world_find_nodes(w.world, lilv_ui_get_uri(ui), required, nullptr);
    std::set<std::string> names;
    // Gathers every lv2:requiredFeature statement on the UI resource.
    LILV_FOREACH(nodes, i, features)
    names.insert(lilv_node_as_uri(lilv_nodes_get(features, i)));
    EXPECT_EQ(names, (std::set<std::string>{LV2_UI__parent, LV2_URID__map, LV2_UI__idleInterface}));
    lilv_nodes_free(features);
    lilv_node_free(required);
    lilv_node_free(x11);
    lilv_uis_free(uis);
}

// ---- presets ----

TEST_F(Lv2Test, EveryFactorySoundIsAPresetWithItsProgramsValues) {
    // There must be 104 presets, each with every parameter, a label from its program's name, and
    // values that map back to the bank.
    const std::vector<Preset> presets = bundlePresets(services);
    ASSERT_EQ(presets.size(), 104u);
    std::set<int32_t> programs;
    float largest = 0.0f;
    int exact = 0;
    for (const Preset& preset : presets) {
        SCOPED_TRACE(preset.uri);
        const int32_t p = programOf(preset.uri);
        programs.insert(p);
        const std::string name = std::string(FactoryBank[p].name + 2);
        // Programs from 64 up are labelled as insert versions.
        EXPECT_EQ(preset.label, p < 64 ? name : name + " (insert)");
        ASSERT_EQ(preset.values.size(), static_cast<size_t>(kParamCount));
        for (int32_t i = 0; i < kParamCount; ++i) {
            const float v = FactoryBank[p].values[i];
            const float back = map.normalized(i, preset.values.at(kControlPorts[i].symbol));
            const float difference = std::fabs(back - v);
            // As close as the float curve comes (the nearest port value whose inverse lands
            // nearest), and never further than 2^-24 of the 0..1 range.
            EXPECT_EQ(back, map.normalized(i, map.portValue(i, v))) << kControlPorts[i].symbol;
            EXPECT_LE(difference, 0x1p-24f) << kControlPorts[i].symbol;
            largest = std::max(largest, difference);
            // Counts parameters whose port value maps back to the bank value with no difference at
            // all; the count is printed, not checked.
            exact += difference == 0.0f;
        }
    }
    EXPECT_EQ(programs.size(), 104u);
    EXPECT_EQ(*programs.begin(), 0);
    // The lowest program is 0 and the highest is 115.
    EXPECT_EQ(*programs.rbegin(), 64 + 51);
    std::printf("preset values exact: %d of %d; largest difference %.9g\n", exact,
                104 * kParamCount, static_cast<double>(largest));
}

// Three presets by URI suffix; the third is program 19 from the SameAsVst cases.
TEST_F(Lv2Test, ApplyingAPresetSetsThePortsAndTheEngineHearsThem) {
    // lilv applies a preset as hosts do: the port values, then restore() with a state that
    // holds no bank.
    const std::vector<Preset> presets = bundlePresets(services);
    for (const char* wanted : {"/presets/031", "/presets/095", "/presets/020"}) {
        SCOPED_TRACE(wanted);
        const Preset* preset = nullptr;
        for (const Preset& p : presets)
            if (p.uri.ends_with(wanted)) preset = &p;
        ASSERT_NE(preset, nullptr);
        Instance plugin(48000.0, services);
        ASSERT_TRUE(plugin);
        LilvNode* uri = world().node(preset->uri.c_str());
        LilvState* state = lilv_state_new_from_world(world().world, &services.mapFeature, uri);
        lilv_node_free(uri);
        ASSERT_NE(state, nullptr);
        // Sets the ports through setPort, then lets lilv call the plug-in's restore.
        lilv_state_restore(state, plugin.instance, Instance::setPort, &plugin, 0, services.all);
        lilv_state_free(state);
        // One run of silence lets the engine take in the new port values, so the save after it
        // shows what the engine holds.
        plugin.render(Stereo(64), 64);
        const std::vector<float> heard = currentValues(saveBlob(plugin));
        ASSERT_EQ(heard.size(), static_cast<size_t>(kParamCount));
        for (int32_t i = 0; i < kParamCount; ++i)
            EXPECT_EQ(heard[i], map.normalized(i, preset->values.at(kControlPorts[i].symbol)));
    }
}

// ---- the same sound as the VST 2 face ----

struct Comparison {
    // 0-based factory program, sample rate and block size for one comparison.
    int32_t program;
    double rate;
    size_t block;
};

class SameAsVst : public Lv2Test, public ::testing::WithParamInterface<Comparison> {
  protected:
    // The VST 2 module's output for `values` (22 normalized values, applied after the program)
    // or for the program alone.
    Stereo vstRender(const Comparison& c, const Stereo& in, const std::vector<float>* values) {
        // A fresh VST 2 instance per call: load, open, rate and block size, resume and
        // startProcess before the program is chosen. Its default-bank writes land in SetUp's
        // temporary XDG_CONFIG_HOME.
        k27::PluginHost host;
        EXPECT_TRUE(host.load(kVstModule)) << host.lastError();
        host.open();
        host.setSampleRate(static_cast<float>(c.rate));
        host.setBlockSize(static_cast<int32_t>(c.block));
        host.resume();
        host.startProcess();
        host.setProgram(c.program);
        // The given values are applied after setProgram, so they replace the program's parameters.
        if (values)
            for (int32_t i = 0; i < kParamCount; ++i)
                host.setParameter(i, (*values)[i]);
        Stereo out = in;
        for (size_t at = 0; at < in.left.size(); at += c.block) {
            const int32_t n = static_cast<int32_t>(std::min(c.block, in.left.size() - at));
            // processReplacing takes non-const pointers; the const input is only read.
            float* inputs[2] = {const_cast<float*>(&in.left[at]),
                                const_cast<float*>(&in.right[at])};
            float* outputs[2] = {&out.left[at], &out.right[at]};
            host.processReplacing(inputs, outputs, n);
        }
        host.stopProcess();
        host.suspend();
        host.close();
        return out;
    }
};

// Half a second of signal: at 48000 Hz, 24000 frames with noise in the first 3000.
TEST_P(SameAsVst, ThroughTheStateTheProgramSoundsBitForBitTheSame) {
    const Comparison c = GetParam();
    const Stereo in = testSignal(static_cast<size_t>(c.rate / 2));
    Instance plugin(c.rate, services);
    ASSERT_TRUE(plugin);
    // The program arrives only through the state blob; the ports keep their defaults.
    ASSERT_EQ(restoreBlob(plugin, factoryBlob(c.program)), LV2_STATE_SUCCESS);
    const Stereo lv2 = plugin.render(in, c.block);
    const Stereo vst = vstRender(c, in, nullptr);
    EXPECT_TRUE(lv2 == vst);
    // OutPeakL is read after the last run, so it shows the level at the end of the signal.
    EXPECT_GT(plugin.meter(OutPeakL), 0.0f); // the tail is still sounding at the end
}

TEST_P(SameAsVst, ThroughThePresetPortsTheSameValuesSoundBitForBitTheSame) {
    const Comparison c = GetParam();
    const Stereo in = testSignal(static_cast<size_t>(c.rate / 2));
    Instance plugin(c.rate, services);
    ASSERT_TRUE(plugin);
    std::vector<float> values(kParamCount);
    for (int32_t i = 0; i < kParamCount; ++i) {
        // Each port gets the display value for the program's bank value. The VST 2 side then gets
        // that port value mapped back, so both engines see the same numbers even where the round
        // trip is not exact.
        plugin.control(i) = map.portValue(i, FactoryBank[c.program].values[i]);
        values[i] = map.normalized(i, plugin.control(i));
    }
    const Stereo lv2 = plugin.render(in, c.block);
    EXPECT_TRUE(lv2 == vstRender(c, in, &values));
    // In place: the host may give an input and an output the same buffer.
    Instance again(c.rate, services);
    for (int32_t i = 0; i < kParamCount; ++i)
        again.control(i) = plugin.control(i);
    // Same port values, output written over the input buffer: it must match the separate-buffer
    // run.
    EXPECT_TRUE(again.render(in, c.block, true) == lv2);
}

INSTANTIATE_TEST_SUITE_P(Programs, SameAsVst,
                         ::testing::Values(Comparison{2, 48000.0, 512},   // Cathedral 1
                                           Comparison{30, 44100.0, 64},   // Hall 4 Medium
                                           Comparison{94, 48000.0, 1000}, // its insert version
                                           Comparison{19, 96000.0, 256}), // FX Poltergeist
                         [](const ::testing::TestParamInfo<Comparison>& info) {
                             // Counted from 1 in the test name: Comparison{2, 48000.0, 512}
                             // becomes "program3_48000Hz_block512".
                             const Comparison& c = info.param;
                             return "program" + std::to_string(c.program + 1) + "_" +
                                    std::to_string(static_cast<int>(c.rate)) + "Hz_block" +
                                    std::to_string(c.block);
                         });

// ---- state ----

TEST_F(Lv2Test, StateRestoredIntoAFreshInstanceGivesTheBankAndTheSoundBack) {
    // A bank that differs from the factory's, with program 41 current.
    std::vector<uint8_t> custom;
    {
        // A bank unlike the factory one: a renamed program 60 with decay (parameter 8) changed,
        // and program index 40 current.
        k27::ReverbCore core;
        auto lock = core.lock();
        std::memcpy(core.bank().records, FactoryBank, sizeof core.bank().records);
        std::strcpy(core.bank()[60].name, "  My Room");
        core.bank()[60].values[8] = 0.625f;
        core.selectProgram(40);
        custom = core.saveState();
    }
    const Stereo in = testSignal(24000);
    Instance first(48000.0, services);
    ASSERT_EQ(restoreBlob(first, custom), LV2_STATE_SUCCESS);
    // The host then moves a port: the saved current program holds what the port made of it.
    first.render(Stereo(32), 32);
    first.control(8) = 3.5f;
    first.render(in, 256);
    const std::vector<uint8_t> saved = saveBlob(first);
    ASSERT_FALSE(saved.empty());
    // The saved current program holds the normalized form of the port value, not the restored one.
    EXPECT_EQ(currentValues(saved)[8], map.normalized(8, 3.5f));

    // Into a fresh instance whose ports still hold the defaults: the restored program sounds.
    Instance second(48000.0, services);
    // second's ports still hold the defaults, yet its save, before and after running, must equal
    // what was restored.
    ASSERT_EQ(restoreBlob(second, saved), LV2_STATE_SUCCESS);
    EXPECT_EQ(saveBlob(second), saved);
    Instance reference(48000.0, services);
    // reference renders in blocks of 512 and second in blocks of 100, so equal outputs show the
    // sound does not depend on block size.
    ASSERT_EQ(restoreBlob(reference, saved), LV2_STATE_SUCCESS);
    const Stereo secondOut = second.render(in, 100);
    EXPECT_EQ(saveBlob(second), saved);
    EXPECT_TRUE(secondOut == reference.render(in, 512));

    // And through lilv's own state, port values included, as a host saves a session.
    LilvState* state = lilv_state_new_from_instance(
        world().plugin, first.instance, &services.mapFeature, nullptr, nullptr, nullptr, nullptr,
        Instance::getPort, &first, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, services.all);
    ASSERT_NE(state, nullptr);
    Instance third(48000.0, services);
    lilv_state_restore(state, third.instance, Instance::setPort, &third, 0, services.all);
    lilv_state_free(state);
    // The decay port comes back through setPort, and bank, program and sound match the blob
    // restore.
    EXPECT_EQ(third.control(8), 3.5f);
    EXPECT_EQ(saveBlob(third), saved);
    EXPECT_TRUE(third.render(in, 256) == secondOut);
}

TEST_F(Lv2Test, RefusedStateLeavesTheBankAsItWas) {
    Instance plugin(48000.0, services);
    // Pre-delay at 75 ms, taken in by one run, so the bank before the bad restores differs from
    // every blob below.
    plugin.control(0) = 75.0f;
    plugin.render(Stereo(16), 16);
    const std::vector<uint8_t> before = saveBlob(plugin);
    ASSERT_FALSE(before.empty());

    std::vector<uint8_t> good = factoryBlob(7);
    std::vector<uint8_t> damaged = good;
    // Flips one bit of the middle byte.
    damaged[good.size() / 2] ^= 0x40;
    std::vector<uint8_t> newer = good;
    // Byte 4 changed for the case the table names as a newer version.
    newer[4] = 2;
    std::vector<uint8_t> foreign = good;
    // First byte changed for the case the table names as not a K27 bank.
    foreign[0] = 'X';
    const std::vector<uint8_t> shortened(good.begin(), good.end() - 1);
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        const char* type;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, LV2_ATOM__Chunk, "too short"},
        {"cut short", shortened, LV2_ATOM__Chunk, "too short"},
        {"damaged", damaged, LV2_ATOM__Chunk, "damaged"},
        {"newer version", newer, LV2_ATOM__Chunk, "newer version"},
        {"not ours", foreign, LV2_ATOM__Chunk, "not a K27 bank"},
        {"wrong type", good, LV2_ATOM__String, "not a chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services.messages.clear();
        // Each refusal must return an error and log the matching phrase.
        EXPECT_NE(restoreBlob(plugin, c.blob, c.type), LV2_STATE_SUCCESS);
        EXPECT_TRUE(services.said(c.message));
        plugin.render(Stereo(16), 16);
        // The save after a refusal and one run must equal the save from before.
        EXPECT_EQ(saveBlob(plugin), before);
    }
    // No file appears: the LV2 face keeps no default bank.
    EXPECT_TRUE(std::filesystem::is_empty(configDir));
}

// ---- bad input ----

TEST_F(Lv2Test, PortValuesOutsideTheRangeAreClipped) {
    // Each case uses a fresh instance with one port set out of range or non-finite, then checks
    // what the bank stores for it.
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t index;
        float port;
        float normalized;
    };
    // NaN goes to the range minimum, which is normalized 0 for pre_delay and 1 for low_damp.
    const Case cases[] = {
        {0, 250.0f, 1.0f},  {0, -5.0f, 0.0f}, {0, nan, 0.0f},  {0, inf, 1.0f},
        {0, -inf, 0.0f},    {8, 0.0f, 0.0f},  {8, 1e9f, 1.0f}, {10, 3.0f, 0.0f}, // 0 dB
        {10, nan, 1.0f}, // the minimum, -6 dB
        {2, 1000.0f, 1.0f}, {16, -inf, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << kControlPorts[c.index].symbol << " = " << c.port);
        Instance plugin(48000.0, services);
        plugin.control(c.index) = c.port;
        const Stereo out = plugin.render(testSignal(256), 128);
        for (size_t n = 0; n < out.left.size(); ++n)
            ASSERT_TRUE(std::isfinite(out.left[n]) && std::isfinite(out.right[n]));
        EXPECT_EQ(currentValues(saveBlob(plugin))[c.index], c.normalized);
    }
}

TEST_F(Lv2Test, InstantiationRefusesBadSampleRatesWithAMessage) {
    // Zero, negative, NaN, infinite and 768001 Hz must all fail with a message mentioning the
    // sample rate.
    for (const double rate : {0.0, -48000.0, std::nan(""), HUGE_VAL, 768001.0}) {
        SCOPED_TRACE(rate);
        services.messages.clear();
        Instance plugin(rate, services);
        EXPECT_FALSE(plugin);
        EXPECT_TRUE(services.said("sample rate"));
    }
    // 8000 Hz must still instantiate.
    Instance low(8000.0, services);
    EXPECT_TRUE(low);
}

TEST_F(Lv2Test, WorksWithoutHostFeaturesButThenKeepsNoState) {
    // A feature without a URI (some hosts pass one) and no URID map.
    const LV2_Feature nameless{nullptr, nullptr};
    const LV2_Feature* features[] = {&nameless, nullptr};
    Instance plugin(48000.0, services, features);
    ASSERT_TRUE(plugin);
    // The output must differ from the dry input, so the reverb is working.
    EXPECT_FALSE(plugin.render(testSignal(4800), 480) == testSignal(4800));
    Properties props;
    // Saving needs URIDs, so without a map save must report the missing feature and store nothing.
    EXPECT_EQ(plugin.state()->save(plugin.instance->lv2_handle, storeProperty, &props, 0, nullptr),
              LV2_STATE_ERR_NO_FEATURE);
    EXPECT_TRUE(props.empty());
}

} // namespace
