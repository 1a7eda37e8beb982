// Decides where a rendered tail may end.
//
// "Auto": the output has stayed below the threshold (-90 dBFS) for the quiet time (100 ms) after
// the input stopped, at most the longest tail (60 s). The quiet time only counts once the response
// to the last input has arrived: a pre-delay or a slow late build-up leaves the output silent for
// a while after the last input sample, and ending there would cut the whole reverb off. If nothing
// audible arrives within the arrival guard (longer than any path through the reverb), the tail
// ends there. "Fixed": exactly the given number of frames after the input.
#pragma once

#include <cstdint>

namespace k27::render {

class TailDetector {
  public:
    // fixedFrames < 0 selects the automatic rule.
    TailDetector(double sampleRate, int64_t fixedFrames, double thresholdDb = -90.0,
                 double quietSeconds = 0.1, double maxTailSeconds = 60.0,
                 double arrivalGuardSeconds = 4.0);

    // One block of the input phase: tracks the input's last non-zero sample and the output.
    void inputBlock(const float* inL, const float* inR, const float* outL, const float* outR,
                    int64_t n);
    // One block of the tail (silent input). Returns how many of its n frames belong to the
    // output; fewer than n when the tail ends inside the block, after which done() is true.
    int64_t tailBlock(const float* outL, const float* outR, int64_t n);
    // True once the tail is complete (checked before each block: possibly before the first).
    bool done() const { return done_ || shouldEnd(); }
    int64_t tailFrames() const { return tail_; }

  private:
    void watchOutput(float l, float r);
    bool shouldEnd() const;

    double threshold_;
    int64_t quietFrames_, maxTail_, guardFrames_, fixed_;
    int64_t pos_ = 0;         // frames seen
    int64_t lastActive_ = -1; // last frame with a non-zero input sample
    bool armed_ = false;      // output became audible after the last input
    int64_t quietRun_ = 0;    // quiet frames since then
    int64_t tail_ = 0;
    bool done_ = false;
};

} // namespace k27::render
