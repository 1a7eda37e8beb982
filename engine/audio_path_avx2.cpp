// The audio path for x86-64-v3 (AVX2): VEX encoding, three-operand instructions.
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
#pragma GCC target("arch=x86-64-v3")
#define K27_AUDIO_PATH_FN audioPathAvx2
#define K27_AUDIO_PATH_EIGHT_LANES 1
#define K27_AUDIO_PATH_COEFS_IN_PLACE 1
#include "engine/audio_path_x86.inc"
#pragma GCC pop_options
#endif
