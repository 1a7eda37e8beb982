// Bank saves, loads and factory restores while the audio thread runs: nothing races and the
// output stays finite (this suite also runs in the ThreadSanitizer build).
#include "effect_fixture.h"
#include "core/factory_bank.h"
#include "presets/fx_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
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

    std::atomic<bool> stop{false};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        constexpr int kFrames = 64;
        float inL[kFrames], inR[kFrames], outL[kFrames], outR[kFrames];
        float* in[2] = {inL, inR};
        float* out[2] = {outL, outR};
        for (int i = 0; i < kFrames; ++i)
            inL[i] = inR[i] = (i % 16 == 0) ? 0.5f : 0.0f;
        while (!stop.load() || blocks.load() < 50) {
            record->processReplacing(record, in, out, kFrames);
            for (int i = 0; i < kFrames; ++i)
                if (!std::isfinite(outL[i]) || !std::isfinite(outR[i])) finite = false;
            ++blocks;
            // A real audio thread waits for the next period between blocks; back-to-back
            // blocks would hold the state lock without pause and starve the file operations.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(effect->saveFXB(SaveDefaultBank), 0);
        EXPECT_EQ(effect->loadFXB(LoadDefaultBank), 0);
        EXPECT_EQ(effect->loadFXB(RestoreFactoryBank), 0);
    }
    stop = true;
    audio.join();

    EXPECT_TRUE(finite.load());
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(effect->getProgram(), 0);
    for (int p = 0; p < 22; ++p)
        EXPECT_EQ(effect->getParameter(p), FactoryBank[0].values[p]);
}

} // namespace
