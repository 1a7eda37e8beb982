// The progress bar on stderr: percent, elapsed time, time left and real-time factor, redrawn in
// place at most ten times a second. Silent unless enabled (a terminal, and no --quiet).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace k27::render {

class Progress {
  public:
    // totalFrames: the input's length (the tail's length is not known in advance).
    Progress(bool enabled, int64_t totalFrames, double sampleRate);
    void update(int64_t inputFramesDone, int64_t tailFramesDone);
    void finish(); // clears the line
    double elapsedSeconds() const;

    // The text of one progress line (without the carriage return), for the given state.
    static std::string line(double fraction, double elapsed, double audioSeconds,
                            double tailSeconds, bool inTail);

  private:
    bool enabled_;
    int64_t total_;
    double rate_;
    std::chrono::steady_clock::time_point start_, lastDraw_;
    bool drawn_ = false;
};

// "0:07", "1:02:03"
std::string clockText(double seconds);

} // namespace k27::render
