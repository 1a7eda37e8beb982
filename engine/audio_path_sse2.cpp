// The audio path for the x86-64 baseline (SSE2).
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/audio_path_variants.h"
#include "engine/reverb_engine.h"

#define K27_AUDIO_PATH_FN audioPathSse2
#include "engine/audio_path_x86.inc"
