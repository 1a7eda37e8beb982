// A host that gets everything wrong, at random but reproducibly: a host thread sends a seeded
// random sequence of dispatcher calls (the quirks Linux hosts are known for among them: effOpen
// twice, process before resume, rate and block changes while running, the editor opened twice,
// programs, banks and chunks changed during audio, nonsense values), while an audio thread runs
// blocks of random sizes. Nothing may crash, hang, or put a value that is not finite on an output.
// K27_CHAOS_SEED repeats a run; K27_CHAOS_STEPS makes it longer.
#include "effect_fixture.h"

#include "kit/offscreen.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

using k27test::EffectTest;

uint64_t chaosSeed() {
    if (const char* text = std::getenv("K27_CHAOS_SEED")) return std::strtoull(text, nullptr, 10);
    return std::random_device{}();
}

int chaosSteps() {
    const char* text = std::getenv("K27_CHAOS_STEPS");
    return text ? std::max(1, std::atoi(text)) : 800;
}

float oddValue(std::mt19937_64& random) {
    static const float odd[] = {-1.0f,
                                2.0f,
                                std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                1e-20f,
                                0.0f,
                                1.0f};
    if (random() % 4 == 0) return odd[random() % std::size(odd)];
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

TEST_F(EffectTest, SurvivesARandomHostOnTwoThreads) {
    const uint64_t seed = chaosSeed();
    const int steps = chaosSteps();
    std::printf("host chaos: K27_CHAOS_SEED=%llu K27_CHAOS_STEPS=%d\n",
                static_cast<unsigned long long>(seed), steps);
    SCOPED_TRACE("K27_CHAOS_SEED=" + std::to_string(seed));
    k27::kit::setDefaultPlatform(k27::kit::PlatformKind::Offscreen);
    ASSERT_NE(load(), nullptr);

    std::atomic<bool> done{false};
    std::atomic<uint64_t> blocks{0};
    std::atomic<int> nonFinite{0};
    std::thread audio([&] {
        std::mt19937_64 random(seed ^ 0x9e3779b97f4a7c15ull);
        std::vector<float> in(4096), out[2] = {std::vector<float>(4096), std::vector<float>(4096)};
        while (!done.load()) {
            const int32_t frames =
                static_cast<int32_t>(random() % 5 == 0 ? random() % 4097 : 1 + random() % 512);
            for (int32_t i = 0; i < frames; ++i)
                in[i] = std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {out[0].data(), out[1].data()};
            if (random() % 50 == 0) (random() % 2 ? inputs : outputs)[random() % 2] = nullptr;
            if (random() % 3 == 0) {
                for (auto& o : out)
                    std::fill(o.begin(), o.begin() + frames, 0.0f);
                host.process(inputs, outputs, frames);
            } else {
                host.processReplacing(inputs, outputs, frames);
            }
            for (int ch = 0; ch < 2; ++ch)
                if (outputs[ch])
                    for (int32_t i = 0; i < frames; ++i)
                        if (!std::isfinite(outputs[ch][i])) nonFinite.fetch_add(1);
            blocks.fetch_add(1);
        }
    });

    std::mt19937_64 random(seed);
    std::vector<uint8_t> savedBank;
    for (int step = 0; step < steps; ++step) {
        switch (random() % 16) {
        case 0:
            host.open();
            break;
        case 1:
            host.suspend();
            host.dispatch(effSetSampleRate, 0, 0, nullptr,
                          random() % 4 == 0 ? oddValue(random) * 1e6f
                                            : float(8000 + random() % 184000));
            host.dispatch(effSetBlockSize, 0, intptr_t(random() % 8192));
            host.resume();
            break;
        case 2: // a rate change while running, as one popular host does
            host.dispatch(effSetBlockSizeAndSampleRate, 0, intptr_t(random() % 4096), nullptr,
                          float(22050 + random() % 170000));
            break;
        case 3:
            host.setProgram(int32_t(random() % 140) - 6);
            break;
        case 4:
        case 5:
            host.setParameter(int32_t(random() % 26) - 2, oddValue(random));
            break;
        case 6: {
            char text[64] = {};
            host.dispatch(effGetParamDisplay, int32_t(random() % 24) - 1, 0, text);
            host.dispatch(effGetProgramName, 0, 0, text);
            (void)host.getParameter(int32_t(random() % 24) - 1);
            break;
        }
        case 7:
            host.setProgramName(random() % 2 ? "Chaos" : "");
            break;
        case 8: {
            void* data = nullptr;
            const intptr_t size = host.dispatch(effGetChunk, 0, 0, &data);
            if (size > 0 && data) {
                const auto* bytes = static_cast<const uint8_t*>(data);
                savedBank.assign(bytes, bytes + size);
            }
            break;
        }
        case 9:
            if (!savedBank.empty()) {
                std::vector<uint8_t> chunk = savedBank;
                if (random() % 2) chunk[random() % chunk.size()] ^= uint8_t(1 + random() % 255);
                host.dispatch(effSetChunk, 0, intptr_t(chunk.size()), chunk.data());
            }
            break;
        case 10:
            host.dispatch(effEditOpen, 0, 0, nullptr); // twice now and then, without a close
            break;
        case 11:
            host.editIdle();
            break;
        case 12:
            host.editClose();
            break;
        case 13: // the editor's commands, as a host or the editor sends them
            host.setParameter(1000 + int32_t(random() % 15), float(random() % 140) - 4.0f);
            break;
        case 14:
            host.dispatch(effCanBeAutomated, int32_t(random() % 30) - 4);
            host.dispatch(effGetProgramNameIndexed, int32_t(random() % 140) - 6, 0,
                          std::vector<char>(64).data());
            break;
        case 15: // a host that lets the audio thread catch up now and then
            for (const uint64_t seen = blocks.load(); blocks.load() < seen + 2 && !HasFailure();)
                std::this_thread::yield();
            break;
        }
    }
    done = true;
    audio.join();
    host.editClose();
    EXPECT_EQ(nonFinite.load(), 0);
    EXPECT_GT(blocks.load(), 0u);
}

} // namespace
