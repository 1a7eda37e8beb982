// The response plot: waveform, energy decay curves with their fitted RT60 lines, spectrogram.
#pragma once

#include "tools/render/analysis.h"

#include <string>

namespace k27::analysis {

struct PlotText {
    std::string title;    // e.g. "Impulse response: Hall 4 Medium"
    std::string subtitle; // e.g. "program 31, 44100 Hz, K27 Reverb"
};

// Draws the plot as a PNG into `out` (a file opened for writing). False with error on failure.
// The file descriptor is written to but not closed.
bool writeResponsePlot(int fd, const float* left, const float* right, size_t frames,
                       const ResponseAnalysis& a, const PlotText& text, std::string& error);

} // namespace k27::analysis
