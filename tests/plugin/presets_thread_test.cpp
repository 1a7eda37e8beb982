// Bank saves, loads and factory restores while the audio thread runs: nothing races and the
// output stays finite (this suite also runs in the ThreadSanitizer build).
#include "effect_fixture.h"
#include "core/factory_bank.h"
#include "presets/fx_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using enum k27::presets::BankLoadMode;
using enum k27::presets::BankSaveMode;
using enum k27::presets::FileChoice;

namespace {

class PresetsWhileAudioRuns : public k27test::EffectTest {};

TEST_F(PresetsWhileAudioRuns, BankLoadsAndRestoresBesideProcessing) {
    vst_effect* effect = load();
    ASSERT_NE(effect, nullptr);
    AEffect* record = host.effect();

    // The audio thread runs beside every file operation, up to kBlocksPerStep blocks per
    // operation and then waits for the next one: the state lock is not fair, and blocks back to
    // back could hold a bank load off indefinitely. After the last operation it runs on until it
    // has processed kMinBlocks in all.
    constexpr int kBlocksPerStep = 32;
    constexpr int kMinBlocks = 50;
    std::atomic<int> step{0};
    std::atomic<bool> stop{false};
    bool finite = true;
    int blocks = 0;
    std::thread audio([&] {
        constexpr int kFrames = 64;
        float inL[kFrames], inR[kFrames], outL[kFrames], outR[kFrames];
        float* in[2] = {inL, inR};
        float* out[2] = {outL, outR};
        for (int i = 0; i < kFrames; ++i)
            inL[i] = inR[i] = (i % 16 == 0) ? 0.5f : 0.0f;
        int seenStep = -1, budget = 0;
        while (!stop.load() || blocks < kMinBlocks) {
            if (const int s = step.load(); s != seenStep) {
                seenStep = s;
                budget = kBlocksPerStep;
            }
            if (budget == 0 && !stop.load()) {
                step.wait(seenStep);
                continue;
            }
            if (budget > 0) --budget;
            record->processReplacing(record, in, out, kFrames);
            for (int i = 0; i < kFrames; ++i)
                if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) finite = false;
            ++blocks;
        }
    });

    const auto nextStep = [&] {
        ++step;
        step.notify_one();
    };
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(effect->saveFXB(SaveDefaultBank), 0);
        nextStep();
        EXPECT_EQ(effect->loadFXB(LoadDefaultBank), 0);
        nextStep();
        EXPECT_EQ(effect->loadFXB(RestoreFactoryBank), 0);
        nextStep();
    }
    stop = true;
    nextStep();
    audio.join();

    EXPECT_TRUE(finite);
    EXPECT_GE(blocks, kMinBlocks);
    EXPECT_EQ(effect->getProgram(), 0);
    for (int p = 0; p < 22; ++p)
        EXPECT_EQ(effect->getParameter(p), FactoryBank[0].values[p]);
}

} // namespace
