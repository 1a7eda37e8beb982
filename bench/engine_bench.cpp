// Engine benchmarks: processing cost per stereo frame, parameter and program
// changes, sample-rate rebuilds, the denormal check and the engine's memory.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/audio_path.h"
#include "engine/reverb_engine.h"

namespace {

constexpr float kProgram0[kParamCount] = {
    0.201712f, 0.568278f, 0.666667f, 0.8704f,   0.71307f,  0.431722f, 0.649024f, 0.359722f,
    0.319207f, 0.136555f, 0.650375f, 0.469888f, 0.833333f, 0.306944f, 0.124778f, 0.190149f,
    0.276833f, 0.414079f, 0.636555f, 0.375222f, 1.0f,      1.0f};

// Program 0 with a 100 s decay and the fastest, deepest modulation.
std::vector<float> longModulated() {
    std::vector<float> p(kProgram0, kProgram0 + kParamCount);
    p[8] = 1.0f;
    p[13] = 1.0f;
    p[14] = 1.0f;
    return p;
}

struct Engine {
    std::unique_ptr<ReverbEngine> e{new ReverbEngine()};
    explicit Engine(float rate = 44100.0f) {
        e->clear(rate);
        e->init();
    }
    ~Engine() { e->freeBuffers(); }
    void program(const float* values) {
        e->setParameter(CommandReset, 0.0f);
        for (int32_t i = 0; i < kParamCount; ++i)
            e->setParameter(i, values[i]);
    }
};

std::vector<float> noise(size_t n, uint32_t seed) {
    std::vector<float> v(n);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
    return v;
}

// Renders `frames` frames of the given signal (looped) in blocks.
struct Runner {
    std::vector<float> l, r, outL, outR;
    int32_t block;
    size_t pos = 0;
    Runner(int32_t blockSize, std::vector<float> left, std::vector<float> right)
        : l(std::move(left)), r(std::move(right)), outL(blockSize), outR(blockSize),
          block(blockSize) {}
    void run(ReverbEngine& e, int64_t frames) {
        for (int64_t done = 0; done < frames; done += block) {
            if (pos + block > l.size()) pos = 0;
            float* ins[2] = {&l[pos], &r[pos]};
            float* outs[2] = {outL.data(), outR.data()};
            e.inputs = ins;
            e.outputs = outs;
            e.sampleFrames = block;
            e.replacing = 1;
            e.process();
            pos += block;
        }
    }
};

void processBlocks(benchmark::State& state, const float* program, int32_t block) {
    Engine engine;
    engine.program(program);
    Runner runner(block, noise(1 << 16, 1), noise(1 << 16, 2));
    runner.run(*engine.e, 44100); // past the program's glide
    int64_t frames = 0;
    for (auto _ : state) {
        runner.run(*engine.e, block);
        frames += block;
    }
    state.SetItemsProcessed(frames);
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(frames) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessProgram0(benchmark::State& state) {
    processBlocks(state, kProgram0, static_cast<int32_t>(state.range(0)));
}
BENCHMARK(BM_ProcessProgram0)->Arg(64)->Arg(512)->Arg(4096);

void BM_ProcessLongModulated(benchmark::State& state) {
    const std::vector<float> p = longModulated();
    processBlocks(state, p.data(), static_cast<int32_t>(state.range(0)));
}
BENCHMARK(BM_ProcessLongModulated)->Arg(64)->Arg(512)->Arg(4096);

// Each variant of the audio path this CPU runs, forced; skipped where it does not.
void BM_ProcessVariant(benchmark::State& state) {
    const auto isa = static_cast<AudioPathIsa>(state.range(0));
    const AudioPathIsa chosen = activeAudioPathIsa();
    if (!selectAudioPathIsa(isa)) {
        state.SkipWithError("this CPU does not run the variant");
        return;
    }
    state.SetLabel(audioPathIsaName(isa));
    processBlocks(state, kProgram0, static_cast<int32_t>(state.range(1)));
    selectAudioPathIsa(chosen);
}
BENCHMARK(BM_ProcessVariant)->ArgsProduct({{0, 1, 2, 3}, {16, 512, 4096}});

// One parameter change: a damping frequency redesigns 16 filters, a late size
// recomputes 8 targets and the loop gain.
void BM_ParameterUpdate(benchmark::State& state) {
    const int32_t index = static_cast<int32_t>(state.range(0));
    Engine engine;
    engine.program(kProgram0);
    float v = 0.3f;
    for (auto _ : state) {
        engine.e->setParameter(index, v);
        v = v > 0.6f ? 0.3f : v + 0.01f;
        benchmark::DoNotOptimize(engine.e->params[index].display);
    }
}
BENCHMARK(BM_ParameterUpdate)->Arg(9)->Arg(5)->Arg(20);

// Reset plus 22 values: the reset clears all 820292 buffer samples.
void BM_ProgramChange(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        engine.program(kProgram0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProgramChange)->Unit(benchmark::kMicrosecond);

void BM_SampleRateRebuild(benchmark::State& state) {
    Engine engine;
    float rates[2] = {44100.0f, 48000.0f};
    int which = 0;
    for (auto _ : state) {
        engine.e->freeBuffers();
        engine.e->clear(rates[which ^= 1]);
        engine.e->init();
        engine.program(kProgram0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SampleRateRebuild)->Unit(benchmark::kMicrosecond);

// 10 s of silence after 1 s of full-scale noise against 10 s of noise: the
// tail must not fall into slow denormal arithmetic. Program 0 decays in about
// 0.2 s, so without the state offsets the tail would reach the denormal range
// within the first second of silence.
void tail(benchmark::State& state, bool silenceAfter) {
    Engine engine;
    engine.program(kProgram0);
    Runner loud(512, noise(44544, 5), noise(44544, 6));
    Runner quiet(512, silenceAfter ? std::vector<float>(44544, 0.0f) : noise(44544, 7),
                 silenceAfter ? std::vector<float>(44544, 0.0f) : noise(44544, 8));
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        loud.run(*engine.e, 44100);
        state.ResumeTiming();
        quiet.run(*engine.e, 441000);
        frames += 441000;
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(frames) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_TenSecondsSilenceAfterNoise(benchmark::State& state) {
    tail(state, true);
}
void BM_TenSecondsNoise(benchmark::State& state) {
    tail(state, false);
}
BENCHMARK(BM_TenSecondsSilenceAfterNoise)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TenSecondsNoise)->Unit(benchmark::kMillisecond)->Iterations(5);

// Memory: the delay buffers (by the buffer formula) plus the structure.
void BM_EngineMemory(benchmark::State& state) {
    Engine engine(static_cast<float>(state.range(0)));
    ReverbEngine& e = *engine.e;
    int64_t samples = e.preDelayL.length + e.preDelayR.length;
    for (const DelayLine& d : e.earlyDiffuser)
        samples += d.length;
    for (const DelayLine& d : e.lateLine)
        samples += d.length;
    for (auto _ : state)
        benchmark::DoNotOptimize(samples);
    state.counters["buffer_samples"] = static_cast<double>(samples);
    state.counters["structure_bytes"] = static_cast<double>(sizeof(ReverbEngine));
    state.counters["total_bytes"] =
        static_cast<double>(samples * int64_t{sizeof(float)} + int64_t{sizeof(ReverbEngine)});
}
BENCHMARK(BM_EngineMemory)->Arg(44100)->Arg(48000)->Arg(96000)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
