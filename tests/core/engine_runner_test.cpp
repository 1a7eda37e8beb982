// The hand-over between control threads and the audio thread: what a block hears, and when.
#include "core/reverb_core.h"
#include "core/factory_bank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using k27::ReverbCore;

void takeChanges(ReverbCore& core) {
    core.process(nullptr, nullptr, 0, true);
}

const ReverbEngine& engineOf(ReverbCore& core) {
    return *core.runningEngine();
}

void loadFactory(ReverbCore& core) {
    std::memcpy(core.bank().records, FactoryBank, sizeof core.bank().records);
}

TEST(EngineRunner, ChangesReachTheEngineAtTheNextBlockAndNotBefore) {
    ReverbCore core;
    ASSERT_TRUE(core.ok());
    loadFactory(core);
    ASSERT_TRUE(core.rebuild(44100.0f));
    core.selectProgram(5);
    EXPECT_EQ(engineOf(core).params[3].normalized, 0.0f) << "heard before any block";
    takeChanges(core);
    for (int32_t i = 0; i < kParamCount; ++i)
        EXPECT_EQ(engineOf(core).params[i].normalized, FactoryBank[5].values[i]) << i;

    core.setParameter(3, 0.25f);
    EXPECT_EQ(core.parameter(3), 0.25f); // the control side answers at once
    EXPECT_EQ(core.params()[3].normalized, 0.25f);
    EXPECT_EQ(engineOf(core).params[3].normalized, FactoryBank[5].values[3]);
    takeChanges(core);
    EXPECT_EQ(engineOf(core).params[3].normalized, 0.25f);
}

TEST(EngineRunner, ChangesMadeUnderTheLockArriveTogether) {
    ReverbCore core;
    loadFactory(core);
    core.rebuild(44100.0f);
    core.selectProgram(0);
    takeChanges(core);
    {
        auto lock = core.lock();
        core.selectProgram(2);
        takeChanges(core); // a block in the middle of the change hears none of it
        EXPECT_EQ(engineOf(core).params[8].normalized, FactoryBank[0].values[8]);
        core.setParameter(8, 0.75f);
        {
            auto inner = core.lock(); // nested: still one change
            core.setParameter(9, 0.5f);
        }
        takeChanges(core);
        EXPECT_EQ(engineOf(core).params[9].normalized, FactoryBank[0].values[9]);
    }
    takeChanges(core);
    EXPECT_EQ(engineOf(core).params[8].normalized, 0.75f);
    EXPECT_EQ(engineOf(core).params[9].normalized, 0.5f);
    EXPECT_EQ(engineOf(core).params[0].normalized, FactoryBank[2].values[0]);
}

TEST(EngineRunner, MetersKeepTheLoudestBlockUntilTheReaderResetsThem) {
    ReverbCore core;
    loadFactory(core);
    ASSERT_TRUE(core.rebuild(44100.0f));
    core.selectProgram(0);
    auto run = [&](std::vector<float> l, std::vector<float> r, bool rightMissing) {
        std::vector<float> outL(l.size()), outR(l.size());
        float* in[2] = {l.data(), rightMissing ? nullptr : r.data()};
        float* out[2] = {outL.data(), outR.data()};
        core.process(in, out, static_cast<int32_t>(l.size()), true);
    };
    k27::EngineMeters& m = core.meters();
    std::vector<float> loud(512, 0.1f), quiet(512, 0.3f), right(512, -0.2f);
    loud[100] = -0.8f;
    run(loud, right, false);
    run(quiet, quiet, false);
    EXPECT_EQ(m.inPeakL.load(), 0.8f);
    EXPECT_EQ(m.inPeakR.load(), 0.3f);
    EXPECT_GT(m.outPeakL.load(), 0.0f);

    m.inPeakR.store(5.0f); // the reader has not reset it yet
    m.inPeakL.store(0.0f); // the reader has
    run(quiet, quiet, false);
    EXPECT_EQ(m.inPeakL.load(), 0.3f);
    EXPECT_EQ(m.inPeakR.load(), 5.0f);

    // A missing channel makes the block run in pieces: the loud frame early in the block
    // still reaches the meter.
    m.inPeakL.store(0.0f);
    m.inPeakR.store(0.0f);
    std::vector<float> long1(1000, 0.1f);
    long1[10] = 0.9f;
    run(long1, long1, true);
    EXPECT_EQ(m.inPeakL.load(), 0.9f);
    EXPECT_EQ(m.inPeakR.load(), 0.0f);
}

TEST(EngineRunner, ANewRateBuildsAWholeEngineThatTheNextBlockTakes) {
    ReverbCore core;
    loadFactory(core);
    core.rebuild(44100.0f);
    core.selectProgram(7);
    takeChanges(core);
    // Several rebuilds before a block: only the newest is taken, the others are freed (the
    // address sanitizer sees a leak otherwise).
    ASSERT_TRUE(core.rebuild(96000.0f));
    ASSERT_TRUE(core.rebuild(48000.0f));
    EXPECT_EQ(core.engineRate(), 48000.0f);
    EXPECT_EQ(engineOf(core).sampleRate, 44100.0f);
    takeChanges(core);
    EXPECT_EQ(engineOf(core).sampleRate, 48000.0f);
    EXPECT_TRUE(engineOf(core).buffersReady());
    for (int32_t i = 0; i < kParamCount; ++i)
        EXPECT_EQ(engineOf(core).params[i].normalized, FactoryBank[7].values[i]) << i;
    ASSERT_TRUE(core.rebuild(44100.0f)); // frees the engine the block retired
    takeChanges(core);
    EXPECT_EQ(engineOf(core).sampleRate, 44100.0f);
}

// An audio thread runs blocks while a control thread makes a fixed number of program changes,
// parameter changes and rebuilds. Each block's output names the program it ran under; no block
// may hear half a program, and the audio thread never waits for the control thread.
TEST(EngineRunner, BlocksHearWholeProgramsWhileAnotherThreadChangesAndRebuilds) {
    ReverbCore core;
    ASSERT_TRUE(core.ok());
    for (int p = 0; p < 2; ++p) {
        ProgramRecord& record = core.bank()[p];
        record = FactoryBank[0];
        record.values[21] = 0.0f;                 // Effect Mix: dry only
        record.values[20] = p == 0 ? 1.0f : 0.0f; // Volume: 0 dB or -24 dB
    }
    core.rebuild(44100.0f);
    constexpr int kFrames = 32;
    float in[kFrames], out[2][kFrames];
    std::fill(in, in + kFrames, 0.5f);
    float* inputs[2] = {in, in};
    float* outputs[2] = {out[0], out[1]};
    float level[2];
    for (int p = 0; p < 2; ++p) {
        core.selectProgram(p);
        core.process(inputs, outputs, kFrames, true);
        level[p] = out[0][kFrames - 1];
    }
    ASSERT_GT(level[0], 2.0f * level[1]);

    constexpr int kChanges = 300;
    std::atomic<int> done{0};
    std::atomic<uint64_t> blocks{0};
    std::thread control([&] {
        for (int n = 0; n < kChanges; ++n) {
            {
                auto lock = core.lock();
                core.selectProgram(n % 2);
                for (int i = 0; i < 4; ++i)
                    core.setParameter((n * 5 + i) % 20, float((n + i) % 7) / 6.0f);
                if (n % 50 == 49) core.rebuild(n % 100 == 49 ? 48000.0f : 44100.0f);
            }
            // Let at least one whole block run under this program before the next change.
            const uint64_t seen = blocks.load();
            while (blocks.load() < seen + 2)
                std::this_thread::yield();
            done.store(n + 1);
        }
    });
    int mixed = 0, unknown = 0, nonFinite = 0, heard[2] = {0, 0};
    while (done.load() < kChanges) {
        core.process(inputs, outputs, kFrames, true);
        const float first = out[0][0];
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kFrames; ++i) {
                if (!std::isfinite(out[ch][i]))
                    ++nonFinite;
                else if (out[ch][i] != first)
                    ++mixed;
            }
        if (first == level[0])
            ++heard[0];
        else if (first == level[1])
            ++heard[1];
        else
            ++unknown;
        blocks.fetch_add(1);
    }
    control.join();
    EXPECT_EQ(nonFinite, 0);
    EXPECT_EQ(mixed, 0) << "a change landed inside a block";
    EXPECT_EQ(unknown, 0);
    EXPECT_GE(heard[0], kChanges / 2);
    EXPECT_GE(heard[1], kChanges / 2);
}

} // namespace
