// The renderer's exit codes, as --help documents them.
#pragma once

namespace k27::render {

enum ExitCode : int {
    kExitOk = 0,
    kExitUsage = 2,  // bad option or value, unknown program or parameter name
    kExitInput = 3,  // input audio or preset file missing, unreadable, empty or unusable
    kExitOutput = 4, // output cannot be written, or would overwrite the input
    kExitPlugin = 5, // plug-in not found, not loadable, or not a stereo effect
    kExitInterrupted = 130,
};

} // namespace k27::render
