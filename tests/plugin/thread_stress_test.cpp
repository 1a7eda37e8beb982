// Three threads on one effect, as hosts and the editor use it: audio in blocks of 64, programs
// and parameters changed from another thread, meters read and reset from a third. Every block
// must see either the old or the new program whole.
#include "effect_fixture.h"

#include "core/factory_bank.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

namespace {

using k27test::EffectTest;

constexpr int kFrames = 64;
constexpr float kInput = 0.5f;

// Two programs that differ only in volume and have no wet signal in the output, so each block's
// output is one constant that names the program it ran under. The wet network still runs, and
// the parameter thread keeps changing it.
void prepareProbePrograms(vst_effect& fx) {
    auto lock = fx.lockState();
    for (int p = 0; p < 2; ++p) {
        ProgramRecord& record = (*fx.programs)[p];
        record = FactoryBank[0];
        record.values[21] = 0.0f;                 // Effect Mix: dry only
        record.values[20] = p == 0 ? 1.0f : 0.0f; // Volume: 0 dB or -24 dB
    }
}

float steadyOutput(k27::PluginHost& host, int program) {
    host.setProgram(program);
    float in[kFrames], out[2][kFrames];
    std::fill(in, in + kFrames, kInput);
    float* inputs[2] = {in, in};
    float* outputs[2] = {out[0], out[1]};
    host.processReplacing(inputs, outputs, kFrames);
    return out[0][kFrames - 1];
}

TEST_F(EffectTest, BlocksSeeWholeProgramsWhileOtherThreadsChangeThem) {
    vst_effect* fx = load();
    ASSERT_NE(fx, nullptr);
    prepareProbePrograms(*fx);
    const float loud = steadyOutput(host, 0);
    const float quiet = steadyOutput(host, 1);
    ASSERT_GT(loud, 4.0f * quiet);
    ASSERT_GT(quiet, 0.0f);

    std::atomic<bool> done{false};
    std::atomic<int> changes{0};

    std::thread control([&] {
        std::mt19937 random(27);
        std::uniform_int_distribution<int32_t> index(0, 19); // leaves volume and mix alone
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (int n = 0; !done; ++n) {
            host.setProgram(n % 2);
            for (int k = 0; k < 4; ++k)
                host.setParameter(index(random), value(random));
            host.getParameterDisplay(index(random));
            changes.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::thread meters([&] {
        while (!done) {
            for (auto* cell : {&fx->core.meters().inPeakL, &fx->core.meters().inPeakR, &fx->core.meters().outPeakL,
                               &fx->core.meters().outPeakR}) {
                const float peak = cell->exchange(0.0f, std::memory_order_relaxed);
                EXPECT_TRUE(std::isfinite(peak));
            }
            (void)fx->core.meters().lfoPositive.load(std::memory_order_relaxed);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    // 10 s of audio at 44.1 kHz.
    const int blocks = 44100 * 10 / kFrames;
    int mixed = 0, unknown = 0, nonFinite = 0, sawLoud = 0, sawQuiet = 0;
    float in[kFrames], out[2][kFrames];
    std::fill(in, in + kFrames, kInput);
    float* inputs[2] = {in, in};
    float* outputs[2] = {out[0], out[1]};
    for (int b = 0; b < blocks; ++b) {
        host.processReplacing(inputs, outputs, kFrames);
        const float first = out[0][0];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kFrames; ++i) {
                if (!std::isfinite(out[ch][i]))
                    ++nonFinite;
                else if (out[ch][i] != first)
                    ++mixed;
            }
        if (first == loud)
            ++sawLoud;
        else if (first == quiet)
            ++sawQuiet;
        else
            ++unknown;
    }
    done = true;
    control.join();
    meters.join();

    EXPECT_EQ(nonFinite, 0);
    EXPECT_EQ(mixed, 0) << "a program change landed inside a block";
    EXPECT_EQ(unknown, 0);
    EXPECT_GT(changes.load(), 10);
    EXPECT_GT(sawLoud, 0);
    EXPECT_GT(sawQuiet, 0);
}

} // namespace
