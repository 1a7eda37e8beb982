// One stored program and the bank of 128 that the effect owns; the preset files read and write
// them.
#pragma once

#include "engine/param_table.h"

#include <cstdint>

constexpr int32_t kNumPrograms = 128;
constexpr int32_t kNumParams = kParamCount;
constexpr int32_t kProgramNameSize = 24; // bytes, NUL included: at most 23 characters

// name: NUL-terminated, always begins with the two-character favourite prefix
// ("  " for none, or a digit 1..8 and a blank). A record never written is all zero.
struct ProgramRecord {
    char name[kProgramNameSize];
    float values[kNumParams]; // normalized 0..1, in parameter-table order
};

struct ProgramBank {
    ProgramRecord records[kNumPrograms];

    ProgramRecord& operator[](int32_t i) { return records[i]; }
    const ProgramRecord& operator[](int32_t i) const { return records[i]; }
};
