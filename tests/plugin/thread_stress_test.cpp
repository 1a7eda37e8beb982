// Three threads on one effect, as hosts and the editor use it: audio in blocks of 64, programs
// and parameters changed from another thread, meters read and reset from a third. Every block
// must see either the old or the new program whole.
#include "effect_fixture.h"

#include "core/factory_bank.h"

#include <atomic>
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
    const float quiet = steadyOutput(host, 1); // program 1 is current from here on
    ASSERT_GT(loud, 4.0f * quiet);
    ASSERT_GT(quiet, 0.0f);

    // The control thread makes kChanges changes, each a program (alternately 0 and 1) and four
    // parameters. While one is under way the audio thread runs up to kBlocksPerChange blocks
    // beside it; then it waits until the change is complete (the state lock is not fair, so an
    // audio loop that never paused could hold off the control thread indefinitely) and runs
    // one block that no change overlaps, which must hear the new program. The control thread
    // starts the next change only after that block. The two threads hand over through these
    // counters alone, so the outcome does not depend on how the scheduler runs them.
    constexpr int kChanges = 200;
    constexpr int kBlocksPerChange = 3;
    std::atomic<int> begun{0}, completed{0}, heard{0}, blocks{0};
    std::atomic<bool> done{false};
    const auto advance = [](std::atomic<int>& counter, int value) {
        counter.store(value);
        counter.notify_all();
    };

    std::thread control([&] {
        std::mt19937 random(27);
        std::uniform_int_distribution<int32_t> index(0, 19); // leaves volume and mix alone
        std::uniform_real_distribution<float> value(0.0f, 1.0f);
        for (int n = 1; n <= kChanges; ++n) {
            advance(begun, n);
            host.setProgram((n - 1) % 2);
            for (int k = 0; k < 4; ++k)
                host.setParameter(index(random), value(random));
            host.getParameterDisplay(index(random));
            advance(completed, n);
            for (int h = heard.load(); h < n; h = heard.load())
                heard.wait(h);
        }
    });
    // The meters are read and reset after every block, racing the next one.
    std::thread meters([&] {
        for (int seen = 0; !done; seen = blocks.load()) {
            blocks.wait(seen);
            for (auto* cell : {&fx->core.meters().inPeakL, &fx->core.meters().inPeakR,
                               &fx->core.meters().outPeakL, &fx->core.meters().outPeakR}) {
                const float peak = cell->exchange(0.0f, std::memory_order_relaxed);
                EXPECT_TRUE(std::isfinite(peak));
            }
            (void)fx->core.meters().lfoPositive.load(std::memory_order_relaxed);
        }
    });

    int mixed = 0, unknown = 0, nonFinite = 0, sawLoud = 0, sawQuiet = 0;
    int wrongProgram = 0, overlapping = 0;
    float in[kFrames], out[2][kFrames];
    std::fill(in, in + kFrames, kInput);
    float* inputs[2] = {in, in};
    float* outputs[2] = {out[0], out[1]};
    while (heard.load() < kChanges) {
        const int started = begun.load();
        const int finished = completed.load();
        const bool settled = started == finished;
        // Nothing new to hear, or this change has had its share: wait for the control thread.
        if (settled && finished == heard.load()) {
            begun.wait(started);
            continue;
        }
        if (!settled && overlapping == kBlocksPerChange) {
            completed.wait(finished);
            continue;
        }
        host.processReplacing(inputs, outputs, kFrames);
        advance(blocks, blocks.load() + 1);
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
        if (!settled) {
            ++overlapping;
        } else {
            // Change n selected program (n - 1) % 2, and nothing has begun since.
            if (first != (finished % 2 == 1 ? loud : quiet)) ++wrongProgram;
            overlapping = 0;
            advance(heard, finished);
        }
    }
    done = true;
    advance(blocks, blocks.load() + 1);
    control.join();
    meters.join();

    EXPECT_EQ(nonFinite, 0);
    EXPECT_EQ(mixed, 0) << "a program change landed inside a block";
    EXPECT_EQ(unknown, 0);
    EXPECT_EQ(wrongProgram, 0) << "a block after a change did not hear its program";
    EXPECT_GE(sawLoud, kChanges / 2);
    EXPECT_GE(sawQuiet, kChanges / 2);
}

} // namespace
