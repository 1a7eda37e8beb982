// The renderer's cost next to the plug-in's own: a 60 s stereo file at 44.1 kHz rendered by the
// renderer's loop (loading the plug-in, reading, processing through the plug-in host, writing,
// committing the file), against the same plug-in processing the same audio in memory. Both
// report a real-time factor (realtime_x) and the cost per stereo frame.
#include "tools/render/audio_file.h"
#include "tools/render/plugin_instance.h"
#include "tools/render/render.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace k27::render;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int32_t kBlock = 512;

std::vector<float> noise(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = (float(seed >> 8) * (2.0f / 16777216.0f) - 1.0f) * 0.5f;
    }
    return v;
}

const std::vector<float>& left() {
    static const std::vector<float> v = noise(size_t(kRate) * kSeconds, 1);
    return v;
}
const std::vector<float>& right() {
    static const std::vector<float> v = noise(size_t(kRate) * kSeconds, 2);
    return v;
}

std::string folder() {
    static std::string dir = [] {
        char pattern[] = "/tmp/k27-render-bench-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

void setRealTimeFactor(benchmark::State& state, int64_t iterations) {
    state.counters["realtime_x"] =
        benchmark::Counter(double(iterations) * kSeconds, benchmark::Counter::kIsRate);
    state.counters["ns_per_frame"] =
        benchmark::Counter(double(iterations) * kSeconds * kRate * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PluginInMemory(benchmark::State& state) {
    PluginInstance plugin;
    std::string error;
    if (!plugin.load(K27_PLUGIN_PATH, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    plugin.start(kRate, kBlock);
    plugin.setProgram(0);
    std::vector<float> outL(kBlock), outR(kBlock), inL(kBlock), inR(kBlock);
    int64_t n = 0;
    for (auto _ : state) {
        for (size_t pos = 0; pos < left().size(); pos += kBlock) {
            const int32_t frames = int32_t(std::min<size_t>(kBlock, left().size() - pos));
            // The plug-in gets its own copy of each block, as a host's buffers would be.
            std::copy_n(left().data() + pos, frames, inL.data());
            std::copy_n(right().data() + pos, frames, inR.data());
            plugin.process(inL.data(), inR.data(), outL.data(), outR.data(), frames);
        }
        benchmark::DoNotOptimize(outL.data());
        ++n;
    }
    setRealTimeFactor(state, n);
}
BENCHMARK(BM_PluginInMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_RendererFileToFile(benchmark::State& state) {
    const std::string in = folder() + "/in.wav", out = folder() + "/out.wav";
    {
        AudioWriter w;
        std::string error;
        OutputFormat f{SF_FORMAT_WAV, state.range(0) ? SampleFormat::Pcm24 : SampleFormat::Float};
        if (!w.open(in, f, kRate, error) ||
            !w.write(left().data(), right().data(), int64_t(left().size()), error) ||
            !w.commit(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    int64_t n = 0;
    for (auto _ : state) {
        AudioReader reader;
        PluginInstance plugin;
        AudioWriter writer;
        std::string error;
        OutputFormat format;
        if (!reader.open(in, error) || !plugin.load(K27_PLUGIN_PATH, error) ||
            !chooseOutputFormat(out, reader.format(), nullptr, format, error) ||
            !writer.open(out, format, kRate, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        plugin.start(kRate, kBlock);
        plugin.setProgram(0);
        RenderJob job;
        job.plugin = &plugin;
        job.reader = &reader;
        job.sampleRate = kRate;
        job.block = kBlock;
        job.tailFrames = 0;
        job.writer = &writer;
        job.prerollBlocks = prerollBlocks(kRate, kBlock);
        const RenderResult r = render(job);
        if (r.code != kExitOk || !writer.commit(error)) {
            state.SkipWithError((r.error + error).c_str());
            return;
        }
        ++n;
    }
    setRealTimeFactor(state, n);
    std::remove(in.c_str());
    std::remove(out.c_str());
}
// 0: float WAV in and out; 1: 24-bit WAV in and out. CPU time of the render loop's own thread,
// which on an idle machine with a core to spare for the file threads is its wall-clock time...
BENCHMARK(BM_RendererFileToFile)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
// ...and of the whole process, file threads included: the total cost.
BENCHMARK(BM_RendererFileToFile)
    ->Name("BM_RendererFileToFile_AllThreads")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
