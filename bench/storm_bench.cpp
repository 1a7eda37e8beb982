// Block times of the plug-in while two other threads storm it with program changes and bank
// loads, against the same blocks on a quiet plug-in. The audio thread never waits for them, so
// the longest stormy block should stay near the longest quiet one (the machine's own noise
// aside). Prints median, 99.9th percentile and longest block, in microseconds.
#include "plugin/vst_effect.h"

#include "host/plugin_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 512;
constexpr int kBlocks = 40000;

struct Figures {
    double median, p999, longest;
};

Figures measure(k27::PluginHost& host, bool storm) {
    auto* fx = static_cast<vst_effect*>(host.effect()->object);
    std::atomic<bool> done{false};
    std::vector<std::thread> stormers;
    if (storm) {
        stormers.emplace_back([&] {
            for (int n = 0; !done.load(std::memory_order_relaxed); ++n)
                fx->setProgram(n % 64);
        });
        stormers.emplace_back([&] {
            while (!done.load(std::memory_order_relaxed))
                fx->loadFXB(0); // the whole default bank, 128 programs applied one by one
        });
    }
    std::vector<float> in(kFrames, 0.0f), outL(kFrames), outR(kFrames);
    for (int i = 0; i < kFrames; i += 7)
        in[i] = 0.25f;
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    std::vector<double> times;
    times.reserve(kBlocks);
    for (int b = 0; b < kBlocks; ++b) {
        const auto start = std::chrono::steady_clock::now();
        host.processReplacing(inputs, outputs, kFrames);
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    done = true;
    for (auto& t : stormers)
        t.join();
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 999 / 1000], times.back()};
}

} // namespace

int main() {
    const auto folder = std::filesystem::temp_directory_path() / "k27-storm-bench";
    std::filesystem::create_directories(folder);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    k27::PluginHost host;
    if (!host.loadEntry(&createEffectInstance)) {
        std::fprintf(stderr, "storm_bench: the effect could not be created\n");
        return 1;
    }
    host.dispatch(effSetBlockSizeAndSampleRate, 0, kFrames, nullptr, 44100.0f);
    host.resume();
    std::printf("%d blocks of %d frames at 44.1 kHz (%.1f us of audio each)\n", kBlocks, kFrames,
                kFrames * 1e6 / 44100.0);
    std::printf("%-34s %10s %10s %10s\n", "", "median", "99.9%", "longest");
    for (int round = 0; round < 2; ++round) {
        const Figures quiet = measure(host, false);
        const Figures stormy = measure(host, true);
        std::printf("%-34s %10.2f %10.2f %10.2f\n", "quiet", quiet.median, quiet.p999,
                    quiet.longest);
        std::printf("%-34s %10.2f %10.2f %10.2f\n", "program changes + bank loads", stormy.median,
                    stormy.p999, stormy.longest);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
