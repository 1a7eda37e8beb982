// K27 against Dragonfly Plate, both loaded as a DAW loads them (dlopen through
// the plug-in host), processReplacing on stereo noise. Each row runs 2 s of audio
// through K27 and then 2 s through Plate at the same rate and block size, 15
// times, so both see the same machine load; the counters give the median
// thread CPU time per stereo frame of each and the median of the 15 ratios.
// A table of all rows follows the benchmark's own report.
//
// Rows: every variant of the audio path this CPU runs ("auto" is the one a
// host gets) at blocks of 16 to 4096 frames with factory program 0, then the
// chosen variant with a 100 s decay and at 96 kHz. A variant is forced through
// K27_ISA, read when the module loads: each variant loads its own copy of the
// module, so that the copies' choices do not meet. Plate is a benchmark-only
// comparison: when it is not installed only K27 is measured.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio_path.h"
#include "host/plugin_host.h"

#ifndef K27_MODULE_PATH
#error "K27_MODULE_PATH must name the built K27.so"
#endif

namespace {

constexpr const char* kPlatePath = "/usr/lib/lxvst/DragonflyPlateReverb-vst.so";
constexpr double kSecondsPerRun = 2.0;
constexpr int32_t kDecayParam = 8;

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

    Instance(const std::string& path, float rate, int32_t block) {
        if (!host.load(path)) return;
        host.open();
        host.setSampleRate(rate);
        host.setBlockSize(block);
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

// A private copy of K27.so for one variant: loading it with K27_ISA set makes
// that copy choose the variant.
std::string moduleFor(const std::string& isa) {
    if (isa == "auto") return K27_MODULE_PATH;
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() /
        ("k27-bench-" + std::to_string(getpid()) + "-" + isa + ".so");
    std::filesystem::copy_file(K27_MODULE_PATH, copy,
                               std::filesystem::copy_options::overwrite_existing);
    return copy.string();
}

struct Signal {
    std::vector<float> l, r, outL, outR;
    explicit Signal(int32_t block) : l(1 << 16), r(1 << 16), outL(block), outR(block) {
        uint32_t seed = 12345;
        for (size_t i = 0; i < l.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            l[i] = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
            seed = seed * 1664525u + 1013904223u;
            r[i] = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
        }
    }
};

// Runs `frames` frames of the looped noise through one plug-in; thread CPU seconds.
double run(Instance& p, Signal& s, int32_t block, int64_t frames) {
    const double start = threadSeconds();
    size_t pos = 0;
    for (int64_t done = 0; done < frames; done += block) {
        if (pos + block > s.l.size()) pos = 0;
        float* ins[2] = {&s.l[pos], &s.r[pos]};
        float* outs[2] = {s.outL.data(), s.outR.data()};
        p.host.processReplacing(ins, outs, block);
        pos += block;
    }
    benchmark::DoNotOptimize(s.outL.data());
    return threadSeconds() - start;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Row {
    std::string isa;
    float rate;
    int32_t block;
    bool longDecay;
    std::string name;
};

struct Result {
    std::string name;
    double k27Ns, plateNs, ratio; // plateNs and ratio 0 without Plate
};
std::vector<Result> gResults;

void compare(benchmark::State& state, Row row) {
    const int64_t frames = static_cast<int64_t>(row.rate * kSecondsPerRun) / row.block * row.block;
    Signal signal(row.block);
    const std::string module = moduleFor(row.isa);
    if (row.isa != "auto") setenv("K27_ISA", row.isa.c_str(), 1);
    Instance k27(module, row.rate, row.block);
    unsetenv("K27_ISA");
    if (module != K27_MODULE_PATH) std::filesystem::remove(module); // mapped; gone at dlclose
    if (!k27.ready) {
        state.SkipWithError(("cannot load K27: " + k27.host.lastError()).c_str());
        return;
    }
    k27.host.setProgram(0);
    if (row.longDecay) k27.host.setParameter(kDecayParam, 1.0f);
    // K27_PLATE_PATH points the comparison at another copy (or at nothing).
    const char* platePath = std::getenv("K27_PLATE_PATH");
    if (!platePath) platePath = kPlatePath;
    const bool havePlate = fileExists(platePath);
    std::unique_ptr<Instance> plate;
    if (havePlate) plate = std::make_unique<Instance>(platePath, row.rate, row.block);
    const bool plateReady = plate && plate->ready;

    // Warm both up once (caches, the program's glide) before timing.
    run(k27, signal, row.block, frames);
    if (plateReady) run(*plate, signal, row.block, frames);

    std::vector<double> k27Times, plateTimes;
    for (auto _ : state) {
        k27Times.push_back(run(k27, signal, row.block, frames));
        if (plateReady) plateTimes.push_back(run(*plate, signal, row.block, frames));
    }
    const double k27Ns = median(k27Times) / static_cast<double>(frames) * 1e9;
    state.counters["k27_ns_per_frame"] = k27Ns;
    Result result{row.name, k27Ns, 0.0, 0.0};
    if (plateReady) {
        std::vector<double> ratios;
        for (size_t i = 0; i < k27Times.size(); ++i)
            ratios.push_back(k27Times[i] / plateTimes[i]);
        result.plateNs = median(plateTimes) / static_cast<double>(frames) * 1e9;
        result.ratio = median(ratios);
        state.counters["plate_ns_per_frame"] = result.plateNs;
        state.counters["k27_over_plate"] = result.ratio;
    } else {
        state.SetLabel(havePlate ? "Plate did not load: K27 only"
                                 : "Plate not installed (dragonfly-reverb-vst): K27 only");
    }
    gResults.push_back(result);
}

std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) return line;
    return "model name\t: (unknown)";
}

} // namespace

int main(int argc, char** argv) {
    std::printf("%s\n", cpuModel().c_str());
    std::printf("audio path variants here:");
    for (int i = 0; i < kAudioPathIsaCount; ++i) {
        const auto isa = static_cast<AudioPathIsa>(i);
        if (audioPathIsaSupported(isa)) std::printf(" %s", audioPathIsaName(isa));
    }
    std::printf(" (auto: %s)\n", audioPathIsaName(bestAudioPathIsa()));

    std::vector<Row> rows;
    std::vector<std::string> isas = {"auto"};
    for (int i = 0; i < kAudioPathIsaCount; ++i) {
        const auto isa = static_cast<AudioPathIsa>(i);
        if (audioPathIsaSupported(isa)) isas.push_back(audioPathIsaName(isa));
    }
    for (const std::string& isa : isas)
        for (int32_t block : {16, 64, 512, 4096})
            rows.push_back({isa, 44100.0f, block, false,
                            "compare/" + isa + "/44100/block:" + std::to_string(block)});
    rows.push_back({"auto", 44100.0f, 512, true, "compare/auto/44100/block:512/decay:100s"});
    rows.push_back({"auto", 96000.0f, 512, false, "compare/auto/96000/block:512"});
    for (const Row& row : rows)
        benchmark::RegisterBenchmark(row.name.c_str(), compare, row)
            ->Iterations(15)
            ->Unit(benchmark::kSecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%s\n%-48s %10s %10s %8s\n", cpuModel().c_str(), "row", "K27 ns", "Plate ns",
                "K27/Plate");
    for (const Result& r : gResults)
        std::printf("%-48s %10.1f %10.1f %8.3f\n", r.name.c_str(), r.k27Ns, r.plateNs, r.ratio);
    return 0;
}
