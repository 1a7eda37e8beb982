// The render loop: input (a file or a unit impulse) through the plug-in block by block, then
// silence for the tail, into the output file and, for analysis, into memory.
#pragma once

#include "tools/render/audio_file.h"
#include "tools/render/exit_codes.h"
#include "tools/render/plugin_instance.h"
#include "tools/render/progress.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace k27::render {

struct RenderJob {
    PluginInstance* plugin = nullptr; // started at sampleRate and block
    AudioReader* reader = nullptr;    // null: a unit impulse in both channels at frame 0
    double sampleRate = 44100.0;
    int32_t block = 512;
    int64_t tailFrames = -1;       // < 0: automatic
    int64_t prerollBlocks = 0;     // blocks of silence processed and dropped before the input
    AudioWriter* writer = nullptr; // may be null
    bool keep = false;             // keep output (and the input's envelope) in memory
    Progress* progress = nullptr;  // may be null
    const std::atomic<bool>* stop = nullptr; // set by a signal handler
};

struct RenderResult {
    ExitCode code = kExitOk;
    std::string error; // with code != kExitOk: the cause (the caller adds the file name)
    int64_t inputFrames = 0;
    int64_t tailFrames = 0;
    int64_t outputFrames = 0;
    float peak[2] = {0.0f, 0.0f};
    double seconds = 0.0;             // wall-clock time of the loop
    std::vector<float> left, right;   // with keep
    std::vector<float> inputEnvelope; // with keep: max |L|, |R| of the input per frame
};

// Blocks of silence to run before the input: at least 200 ms, so that after a program change the
// delays have finished their 100 ms glide from zero and the input meets the program as set.
int64_t prerollBlocks(double sampleRate, int32_t block);

RenderResult render(const RenderJob& job);

} // namespace k27::render
