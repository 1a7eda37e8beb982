// The default bank file, read at every start: when it is damaged it is kept beside itself (see
// common/kept_file.h) before a new one is written, and a host may ask where it went.
#pragma once

#include "presets/fx_files.h"

#include <cstdint>

namespace k27::presets {

// The vendor-specific request (effVendorSpecific with this index) that asks whether this
// instance found its default bank damaged at start: the answer is 1 with the kept file's path
// copied into the buffer `ptr` of `value` bytes (cut to fit, always terminated), else 0.
constexpr int32_t kKeptBankRequest = fourCharCode("K27k");

} // namespace k27::presets
