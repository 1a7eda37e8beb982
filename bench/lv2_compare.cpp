// The LV2 face beside the VST 2 face: the same reverb, program and input through K27_lv2.so (as
// an LV2 host runs it: ports connected, both atom ports with empty sequences every block) and
// through K27.so (loaded by the plug-in host, processReplacing). Each row alternates one second
// of audio through each face, 11 times, so that both see the same machine load, and reports the
// median thread CPU time per stereo frame of each and the median of the 11 ratios LV2 / VST 2.
//
//   k27_lv2_compare [seconds per run]
#include "core/factory_bank.h"
#include "host/plugin_host.h"
#include "lv2/port_map.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace k27::lv2;

constexpr int kRepeats = 11;

// Counts only CPU time spent by the calling thread, so time that other processes take on the
// machine is left out of each run.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes a copy and sorts it, then returns the element at index size/2; with the 11 repeats that is
// the sixth smallest, so no averaging is needed.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Fills both channels from seed 1 with a linear congruential step and scales its top 24 bits to
// [-1, 1): 0 gives -1.0 and 16777215 gives just under 1.0. Right is left negated and halved, so
// the two channels differ.
struct Noise {
    std::vector<float> left, right;
    explicit Noise(size_t frames) : left(frames), right(frames) {
        uint32_t seed = 1;
        for (size_t i = 0; i < frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            left[i] = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
            right[i] = -left[i] * 0.5f;
        }
    }
};

std::map<std::string, LV2_URID> gIds;
// Gives each new URI the next number, starting at 1; emplace leaves an existing entry alone, so a
// repeated URI gets its first number back. The table is shared by every Lv2Face and by the static
// map feature.
LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
    return gIds.emplace(uri, static_cast<LV2_URID>(gIds.size() + 1)).first->second;
}

class Lv2Face {
  public:
    // Takes descriptor 0, instantiates it with the URID map, sets the controls to factory program
    // 0 through PortMap, connects them and activates. Any failure returns early with handle null,
    // so ready() is false and the destructor calls nothing.
    Lv2Face(void* library, float rate, int32_t block)
        : in(block), out(2, std::vector<float>(block)) {
        auto entry =
            reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(library, "lv2_descriptor"));
        d = entry ? entry(0) : nullptr;
        if (!d) return;
        // Static, so the map and the feature list stay valid after the constructor returns.
        static LV2_URID_Map map{nullptr, mapUri};
        static const LV2_Feature mapFeature{LV2_URID__map, &map};
        static const LV2_Feature* features[] = {&mapFeature, nullptr};
        handle = d->instantiate(d, rate, "", features);
        if (!handle) return;
        // Mapped through the same table the plug-in was given, so the type number matches the one
        // the plug-in gets for a sequence.
        sequenceType = mapUri(nullptr, LV2_ATOM__Sequence);
        const PortMap portMap;
        for (int32_t i = 0; i < kParamCount; ++i)
            ports[kFirstControl + i] = portMap.portValue(i, FactoryBank[0].values[i]);
        for (uint32_t p = kFirstControl; p < kControlIn; ++p)
            d->connect_port(handle, p, &ports[p]);
        d->connect_port(handle, kControlIn, control);
        d->connect_port(handle, kNotifyOut, notify);
        d->activate(handle);
    }
    ~Lv2Face() {
        if (handle) {
            d->deactivate(handle);
            d->cleanup(handle);
        }
    }
    bool ready() const { return handle != nullptr; }

    void process(float* left, float* right, int32_t frames) {
        // What a host does every block: an empty request sequence, a notify buffer to fill.
        auto* c = reinterpret_cast<LV2_Atom_Sequence*>(control);
        // A size of just the body header means a sequence with no events.
        c->atom.type = sequenceType;
        c->atom.size = sizeof(LV2_Atom_Sequence_Body);
        auto* n = reinterpret_cast<LV2_Atom_Sequence*>(notify);
        n->atom.type = 0;
        // An output atom port is handed over with its capacity as its size, for the plug-in to
        // fill.
        n->atom.size = sizeof notify - sizeof(LV2_Atom);
        // The audio ports are reconnected every block because the input pointer moves through the
        // noise buffer.
        d->connect_port(handle, kInL, left);
        d->connect_port(handle, kInR, right);
        d->connect_port(handle, kOutL, out[0].data());
        d->connect_port(handle, kOutR, out[1].data());
        d->run(handle, static_cast<uint32_t>(frames));
    }

  private:
    const LV2_Descriptor* d = nullptr;
    LV2_Handle handle = nullptr;
    LV2_URID sequenceType = 0;
    float ports[kPortCount] = {};
    alignas(8) uint8_t control[kAtomBufferSize] = {};
    alignas(8) uint8_t notify[kAtomBufferSize] = {};
    std::vector<float> in;
    std::vector<std::vector<float>> out;
};

struct Row {
    int32_t block;
    double vstNs, lv2Ns, ratio;
};

Row measure(void* lv2Library, float rate, int32_t block, double seconds) {
    // Rounds down to whole blocks, e.g. 44100 frames at block 2048 gives 21 blocks, 43008 frames.
    const auto frames = static_cast<size_t>(rate * seconds) / static_cast<size_t>(block) *
                        static_cast<size_t>(block);
    const Noise noise(frames);
    k27::PluginHost vst;
    if (!vst.load(K27_MODULE_PATH)) {
        std::fprintf(stderr, "cannot load %s: %s\n", K27_MODULE_PATH, vst.lastError().c_str());
        std::exit(1);
    }
    vst.open();
    vst.setSampleRate(rate);
    vst.setBlockSize(block);
    // Program 0 here matches the FactoryBank[0] values the LV2 face sets, so both faces render the
    // same program.
    vst.setProgram(0);
    vst.resume();
    vst.startProcess();
    Lv2Face lv2(lv2Library, rate, block);
    if (!lv2.ready()) {
        std::fprintf(stderr, "cannot instantiate the LV2 face\n");
        std::exit(1);
    }
    std::vector<float> outL(block), outR(block);

    // Returns the thread CPU seconds of one pass over all frames; the output buffers are
    // overwritten each block.
    auto runVst = [&] {
        const double start = threadSeconds();
        for (size_t at = 0; at < frames; at += static_cast<size_t>(block)) {
            float* ins[2] = {const_cast<float*>(&noise.left[at]),
                             const_cast<float*>(&noise.right[at])};
            float* outs[2] = {outL.data(), outR.data()};
            vst.processReplacing(ins, outs, block);
        }
        return threadSeconds() - start;
    };
    auto runLv2 = [&] {
        const double start = threadSeconds();
        for (size_t at = 0; at < frames; at += static_cast<size_t>(block))
            lv2.process(const_cast<float*>(&noise.left[at]), const_cast<float*>(&noise.right[at]),
                        block);
        return threadSeconds() - start;
    };
    runVst(); // warm both up: delay lines filled, caches and branch predictors trained
    runLv2();
    std::vector<double> vstTimes, lv2Times, ratios;
    for (int r = 0; r < kRepeats; ++r) {
        // Alternate which face goes first, so neither always follows the other.
        double v = 0, l = 0;
        if (r % 2 == 0) {
            v = runVst();
            l = runLv2();
        } else {
            l = runLv2();
            v = runVst();
        }
        vstTimes.push_back(v);
        lv2Times.push_back(l);
        // Each ratio pairs the two times of one round, so load the two shared cancels; the median
        // of these ratios is reported rather than a ratio of medians.
        ratios.push_back(l / v);
    }
    vst.stopProcess();
    vst.suspend();
    // Seconds divided by frames and scaled by 1e9 give nanoseconds per stereo frame.
    return {block, median(vstTimes) / static_cast<double>(frames) * 1e9,
            median(lv2Times) / static_cast<double>(frames) * 1e9, median(ratios)};
}

} // namespace

int main(int argc, char** argv) {
    // An argument that does not parse gives 0 seconds from atof.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    // Opened once and shared by every row; each row instantiates its own plug-in from it. RTLD_NOW
    // resolves all symbols at load.
    void* library = dlopen(K27_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: %s\n", K27_LV2_BINARY, dlerror());
        return 1;
    }
    std::printf("%8s %8s %12s %12s %10s\n", "rate", "block", "VST 2 ns", "LV2 ns", "LV2/VST 2");
    // Two rates by four block sizes give eight rows, each with fresh instances of both faces.
    for (const float rate : {44100.0f, 96000.0f})
        for (const int32_t block : {32, 128, 512, 2048}) {
            const Row row = measure(library, rate, block, seconds);
            std::printf("%8.0f %8d %12.2f %12.2f %10.4f\n", static_cast<double>(rate), row.block,
                        row.vstNs, row.lv2Ns, row.ratio);
            // Flushed after each row so that progress shows while later rows still run.
            std::fflush(stdout);
        }
    dlclose(library);
    return 0;
}
