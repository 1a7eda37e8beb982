// The variants of the audio path behind ReverbEngine::process(). Each renders
// e.sampleFrames frames; the caller has checked that there is at least one and
// that every delay buffer is present.
#pragma once

#include "engine/reverb_engine.h"

using AudioPathFn = void (*)(ReverbEngine&);

// The chosen variant (audio_path_select.cpp).
AudioPathFn activeAudioPath();

void audioPathPortable(ReverbEngine& e);
#if defined(__x86_64__)
void audioPathSse2(ReverbEngine& e);
#if defined(__GNUC__) && !defined(__clang__)
// The wider encodings are built where `#pragma GCC target` is understood.
#define K27_AUDIO_PATH_WIDE 1
void audioPathAvx2(ReverbEngine& e);
void audioPathAvx512(ReverbEngine& e);
#endif
#endif
