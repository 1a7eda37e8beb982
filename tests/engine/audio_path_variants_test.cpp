// The variants of the audio path: which one K27_ISA's values choose, and the
// impulse responses every variant on every architecture must reproduce to the
// bit (fingerprints taken on x86-64; the cross build checks them on aarch64).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/debug_trace.h"
#include "engine/audio_path.h"
#include "engine_fixture.h"

namespace {

struct TraceTexts {
    std::vector<std::string> texts;
    static void sink(void* context, const char*, const k27::TraceValue& value) {
        static_cast<TraceTexts*>(context)->texts.push_back(value.text ? value.text : "");
    }
};

TEST(AudioPathChoice, RequestsAndFallbacks) {
    const AudioPathIsa best = bestAudioPathIsa();
    EXPECT_TRUE(audioPathIsaSupported(best));
    EXPECT_TRUE(audioPathIsaSupported(AudioPathIsa::Portable));
#if defined(__x86_64__)
    EXPECT_TRUE(audioPathIsaSupported(AudioPathIsa::Sse2));
    EXPECT_NE(best, AudioPathIsa::Portable);
#endif
    // Without a request, or with "auto", the best one; no trace.
    struct Case {
        const char* request;
        AudioPathIsa expected;
        bool traced;
    };
    std::vector<Case> cases = {{nullptr, best, false},  {"", best, false},
                               {"auto", best, false},   {"portable", AudioPathIsa::Portable, false},
                               {"avx1024", best, true}, {"AVX2", best, true},
                               {"sse2 ", best, true}};
    // Every named variant: itself where the CPU runs it, else the best with a trace.
    for (int i = 1; i < kAudioPathIsaCount; ++i) {
        const auto isa = static_cast<AudioPathIsa>(i);
        const bool runs = audioPathIsaSupported(isa);
        cases.push_back({audioPathIsaName(isa), runs ? isa : best, !runs});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request ? c.request : "(unset)");
        TraceTexts trace;
        k27::setTraceSink(&TraceTexts::sink, &trace);
        EXPECT_EQ(chooseAudioPathIsa(c.request), c.expected);
        k27::setTraceSink(nullptr, nullptr);
#ifdef K27_TRACE
        ASSERT_EQ(trace.texts.size(), c.traced ? 1u : 0u);
        if (c.traced) {
            EXPECT_EQ(trace.texts[0], c.request);
        }
#endif
    }
}

TEST(AudioPathChoice, SelectingAVariantTheCpuLacksChangesNothing) {
    const AudioPathIsa active = activeAudioPathIsa();
    for (int i = 0; i < kAudioPathIsaCount; ++i) {
        const auto isa = static_cast<AudioPathIsa>(i);
        if (audioPathIsaSupported(isa)) continue;
        EXPECT_FALSE(selectAudioPathIsa(isa));
        EXPECT_EQ(activeAudioPathIsa(), active);
    }
    EXPECT_FALSE(selectAudioPathIsa(static_cast<AudioPathIsa>(kAudioPathIsaCount)));
    EXPECT_EQ(activeAudioPathIsa(), active);
}

// FNV-1a over the bits of the samples.
uint64_t fingerprint(const Stereo& s) {
    uint64_t h = 14695981039346656037ull;
    for (const std::vector<float>* channel : {&s.l, &s.r}) {
        for (float x : *channel) {
            uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 1099511628211ull;
            }
        }
    }
    return h;
}

// An impulse on the left, one on the right 1000 frames later, through blocks of
// changing sizes; a late size glide and a new modulation depth after 0.25 s.
Stereo impulseResponse(const float* program, float rate, int32_t frames) {
    EnginePtr e = makeProgramEngine(rate, program);
    std::vector<float> inL(frames, 0.0f), inR(frames, 0.0f);
    inL[0] = 1.0f;
    inR[1000] = -0.5f;
    Stereo out{std::vector<float>(frames), std::vector<float>(frames)};
    const int32_t blocks[] = {512, 77, 1, 2, 3, 4096, 128};
    const int32_t glideAt = static_cast<int32_t>(rate * 0.25f);
    int32_t pos = 0;
    bool glided = false;
    for (int i = 0; pos < frames; ++i) {
        if (!glided && pos >= glideAt) {
            e->setParameter(5, 0.5f);
            e->setParameter(14, 0.6f);
            glided = true;
        }
        const int32_t n = std::min(blocks[i % 7], frames - pos);
        runBlock(*e, &inL[pos], &inR[pos], &out.l[pos], &out.r[pos], n);
        pos += n;
    }
    return out;
}

TEST(AudioPathFingerprint, ImpulseResponsesMatchOnEveryVariant) {
    std::vector<float> longModulated(kProgram0, kProgram0 + kParamCount);
    longModulated[8] = 1.0f; // 100 s decay
    longModulated[13] = 1.0f;
    longModulated[14] = 1.0f;
    std::vector<float> tightRoom(kProgram0, kProgram0 + kParamCount);
    tightRoom[2] = 0.9f; // smallest early size
    tightRoom[5] = 0.95f;
    tightRoom[19] = 0.5f; // early and late blended
    tightRoom[21] = 0.7f; // some dry signal
    struct Case {
        const char* name;
        const float* program;
        float rate;
        uint64_t expected;
    };
    const Case cases[] = {
        {"program 0, 44.1 kHz", kProgram0, 44100.0f, 0x964b6f4c91daffdbull},
        {"long and modulated, 44.1 kHz", longModulated.data(), 44100.0f, 0x425c004195e440ddull},
        {"long and modulated, 96 kHz", longModulated.data(), 96000.0f, 0x94626db3c6a1f192ull},
        {"tight room, 48 kHz", tightRoom.data(), 48000.0f, 0x1415681335a9d31aull},
    };
    const AudioPathIsa chosen = activeAudioPathIsa();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < kAudioPathIsaCount; ++i) {
            const auto isa = static_cast<AudioPathIsa>(i);
            if (!selectAudioPathIsa(isa)) continue;
            SCOPED_TRACE(audioPathIsaName(isa));
            const uint64_t h =
                fingerprint(impulseResponse(c.program, c.rate, static_cast<int32_t>(c.rate)));
            EXPECT_EQ(h, c.expected) << std::hex << "0x" << h;
        }
    }
    selectAudioPathIsa(chosen);
}

} // namespace
