// The audio path comes in variants, one per instruction set, that compute the
// same samples bit for bit; the best one the CPU runs is chosen once, when the
// module loads. K27_ISA (portable, sse2, avx2, avx512 or auto) in the
// environment forces one, for comparing them.
#pragma once

#include <cstdint>

enum class AudioPathIsa : uint8_t {
    Portable, // plain C++, frame by frame: every architecture
    Sse2,     // x86-64 baseline
    Avx2,     // x86-64-v3
    Avx512,   // x86-64-v4 (AVX-512 F, BW, CD, DQ, VL)
};
inline constexpr int kAudioPathIsaCount = 4;

// "portable", "sse2", "avx2", "avx512".
const char* audioPathIsaName(AudioPathIsa isa);

// Built into this module and runnable on this CPU (checked once, at load).
bool audioPathIsaSupported(AudioPathIsa isa);

// The fastest supported variant.
AudioPathIsa bestAudioPathIsa();

// The variant a K27_ISA value asks for: null, empty or "auto" is the best one;
// a variant this CPU cannot run, or a value that names none, falls back to the
// best one with a trace.
AudioPathIsa chooseAudioPathIsa(const char* request);

// The variant process() runs.
AudioPathIsa activeAudioPathIsa();

// Switches the variant (tests and benchmarks; never while an engine is inside
// process()). Returns false and changes nothing when it is not supported.
bool selectAudioPathIsa(AudioPathIsa isa);
