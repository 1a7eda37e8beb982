// The built-in table of 128 programs that a new bank starts from and that a factory
// restore brings back.
#pragma once

#include "presets/program_record.h"

extern const ProgramRecord FactoryBank[kNumPrograms];
