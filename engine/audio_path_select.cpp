// Which variant of the audio path runs: decided once, while the module's
// static objects are constructed (at dlopen for the plug-in), from what the CPU
// reports and K27_ISA. process() then makes one relaxed load per block.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/debug_trace.h"
#include "engine/audio_path.h"
#include "engine/audio_path_variants.h"

namespace {

constexpr const char* kNames[kAudioPathIsaCount] = {"portable", "sse2", "avx2", "avx512"};

AudioPathFn variantFn(AudioPathIsa isa) {
    switch (isa) {
    case AudioPathIsa::Portable:
        return audioPathPortable;
#if defined(__x86_64__)
    case AudioPathIsa::Sse2:
        return audioPathSse2;
#endif
#ifdef K27_AUDIO_PATH_WIDE
    case AudioPathIsa::Avx2:
        return audioPathAvx2;
    case AudioPathIsa::Avx512:
        return audioPathAvx512;
#endif
    default:
        return nullptr;
    }
}

// What the CPU (and the operating system, for the wider registers' state)
// offers, asked once. The ISA levels are exactly the sets the variants are
// compiled for.
bool cpuRuns(AudioPathIsa isa) {
    switch (isa) {
    case AudioPathIsa::Portable:
        return true;
#if defined(__x86_64__)
    case AudioPathIsa::Sse2:
        return true; // part of x86-64
#endif
#ifdef K27_AUDIO_PATH_WIDE
    case AudioPathIsa::Avx2:
        return __builtin_cpu_supports("x86-64-v3");
    case AudioPathIsa::Avx512:
        return __builtin_cpu_supports("x86-64-v4");
#endif
    default:
        return false;
    }
}

struct Support {
    bool runs[kAudioPathIsaCount];
    AudioPathIsa best;
    Support() : runs{}, best(AudioPathIsa::Portable) {
#if defined(__x86_64__)
        __builtin_cpu_init(); // static constructors may run before libgcc's
#endif
        for (int i = 0; i < kAudioPathIsaCount; ++i) {
            const auto isa = static_cast<AudioPathIsa>(i);
            runs[i] = variantFn(isa) != nullptr && cpuRuns(isa);
            if (runs[i]) best = isa; // listed slowest first
        }
    }
};

const Support& support() {
    static const Support s;
    return s;
}

AudioPathIsa fromEnvironment() {
    return chooseAudioPathIsa(std::getenv("K27_ISA"));
}

std::atomic<AudioPathIsa> gActive{fromEnvironment()};

} // namespace

const char* audioPathIsaName(AudioPathIsa isa) {
    const int i = static_cast<int>(isa);
    return i >= 0 && i < kAudioPathIsaCount ? kNames[i] : "unknown";
}

bool audioPathIsaSupported(AudioPathIsa isa) {
    const int i = static_cast<int>(isa);
    return i >= 0 && i < kAudioPathIsaCount && support().runs[i];
}

AudioPathIsa bestAudioPathIsa() {
    return support().best;
}

AudioPathIsa chooseAudioPathIsa(const char* request) {
    const AudioPathIsa best = bestAudioPathIsa();
    if (!request || !*request || std::strcmp(request, "auto") == 0) return best;
    for (int i = 0; i < kAudioPathIsaCount; ++i) {
        if (std::strcmp(request, kNames[i]) != 0) continue;
        const auto isa = static_cast<AudioPathIsa>(i);
        if (audioPathIsaSupported(isa)) return isa;
        debugTrace("K27_ISA: this CPU cannot run the requested audio path; using the best",
                   request);
        return best;
    }
    debugTrace("K27_ISA: unknown audio path; using the best", request);
    return best;
}

AudioPathIsa activeAudioPathIsa() {
    return gActive.load(std::memory_order_relaxed);
}

bool selectAudioPathIsa(AudioPathIsa isa) {
    if (!audioPathIsaSupported(isa)) return false;
    gActive.store(isa, std::memory_order_relaxed);
    return true;
}

AudioPathFn activeAudioPath() {
    return variantFn(gActive.load(std::memory_order_relaxed));
}
