// The program store's types live with the preset files, which know no plug-in format.
#pragma once

#include "presets/program_record.h"
