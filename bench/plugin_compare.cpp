// K27 against Dragonfly Plate, both loaded as a DAW loads them (dlopen through
// the plug-in host), processReplacing at 44.1 kHz in blocks of 512 on stereo
// noise. Each iteration runs 10 s through K27 (factory program 0) and then
// 10 s through Plate (its defaults); the counters give the median thread CPU
// time per stereo frame of each and their ratio. Plate is a benchmark-only
// comparison: when it is not installed only K27 is measured.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/plugin_host.h"

#ifndef K27_MODULE_PATH
#error "K27_MODULE_PATH must name the built K27.so"
#endif

namespace {

constexpr const char* kPlatePath = "/usr/lib/lxvst/DragonflyPlateReverb-vst.so";
constexpr float kRate = 44100.0f;
constexpr int32_t kBlock = 512;
constexpr int64_t kFramesPerRun = 441000; // 10 s

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool fileExists(const char* path) {
    struct stat s {};
    return stat(path, &s) == 0;
}

struct Instance {
    k27::PluginHost host;
    bool ready = false;

    explicit Instance(const std::string& path) {
        if (!host.load(path)) return;
        host.open();
        host.setSampleRate(kRate);
        host.setBlockSize(kBlock);
        host.resume();
        host.startProcess();
        ready = true;
    }
    ~Instance() {
        if (ready) {
            host.stopProcess();
            host.suspend();
        }
    }
};

// Runs 10 s of the looped noise through one plug-in; thread CPU seconds.
double run(Instance& p, std::vector<float>& l, std::vector<float>& r, std::vector<float>& outL,
           std::vector<float>& outR) {
    const double start = threadSeconds();
    size_t pos = 0;
    for (int64_t done = 0; done < kFramesPerRun; done += kBlock) {
        if (pos + kBlock > l.size()) pos = 0;
        float* ins[2] = {&l[pos], &r[pos]};
        float* outs[2] = {outL.data(), outR.data()};
        p.host.processReplacing(ins, outs, kBlock);
        pos += kBlock;
    }
    benchmark::DoNotOptimize(outL.data());
    return threadSeconds() - start;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void BM_PluginCompare(benchmark::State& state) {
    std::vector<float> l(1 << 16), r(1 << 16), outL(kBlock), outR(kBlock);
    uint32_t seed = 12345;
    for (size_t i = 0; i < l.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[i] = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
        seed = seed * 1664525u + 1013904223u;
        r[i] = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
    Instance k27(K27_MODULE_PATH);
    if (!k27.ready) {
        state.SkipWithError(("cannot load K27: " + k27.host.lastError()).c_str());
        return;
    }
    k27.host.setProgram(0);
    // K27_PLATE_PATH points the comparison at another copy (or at nothing).
    const char* platePath = std::getenv("K27_PLATE_PATH");
    if (!platePath) platePath = kPlatePath;
    const bool havePlate = fileExists(platePath);
    std::unique_ptr<Instance> plate;
    if (havePlate) plate = std::make_unique<Instance>(platePath);
    const bool plateReady = plate && plate->ready;

    // Warm both up once (caches, the program's glide) before timing.
    run(k27, l, r, outL, outR);
    if (plateReady) run(*plate, l, r, outL, outR);

    std::vector<double> k27Times, plateTimes;
    for (auto _ : state) {
        k27Times.push_back(run(k27, l, r, outL, outR));
        if (plateReady) plateTimes.push_back(run(*plate, l, r, outL, outR));
    }
    const double k27Ns = median(k27Times) / kFramesPerRun * 1e9;
    state.counters["k27_ns_per_frame"] = k27Ns;
    if (plateReady) {
        const double plateNs = median(plateTimes) / kFramesPerRun * 1e9;
        state.counters["plate_ns_per_frame"] = plateNs;
        state.counters["k27_over_plate"] = k27Ns / plateNs;
    } else {
        state.SetLabel(havePlate ? "Plate did not load: K27 only"
                                 : "Plate not installed (dragonfly-reverb-vst): K27 only");
    }
}
BENCHMARK(BM_PluginCompare)->Iterations(5)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
