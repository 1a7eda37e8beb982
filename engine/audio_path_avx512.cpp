// The audio path for x86-64-v4 (AVX-512 with VL): EVEX encoding and 32 vector
// registers, so the block's filter states and coefficients stay in registers.
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/audio_path_variants.h"
#include "engine/reverb_engine.h"

#ifdef K27_AUDIO_PATH_WIDE
#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4")
#define K27_AUDIO_PATH_FN audioPathAvx512
#define K27_AUDIO_PATH_EIGHT_LANES 1
#include "engine/audio_path_x86.inc"
#pragma GCC pop_options
#endif
