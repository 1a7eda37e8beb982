// Decides where a rendered tail ends.
//
// "Auto": the output ends 100 ms after its last audible frame (at or above -90 dBFS) that
// follows the input's last non-zero sample, and never later than 60 s after the input. A frame
// counts as the last audible one only once nothing audible has followed it for the confirmation
// window (2.5 s, longer than the longest echo period of the reverb's delay network): a delay
// program's discrete echoes, or a pre-delay, leave gaps of silence far longer than 100 ms, and
// ending in such a gap would cut the rest of the response off. The frames rendered during the
// confirmation are dropped. If nothing audible follows the last input at all within the arrival
// guard (4 s, longer than any path through the reverb), the tail is 100 ms of silence.
// "Fixed": exactly the given number of frames after the input.
#pragma once

#include <cstdint>

namespace k27::render {

class TailDetector {
  public:
    // fixedFrames < 0 selects the automatic rule.
    TailDetector(double sampleRate, int64_t fixedFrames, double thresholdDb = -90.0,
                 double quietSeconds = 0.1, double maxTailSeconds = 60.0,
                 double confirmSeconds = 2.5, double arrivalGuardSeconds = 4.0);

    // One block of the input phase: the input and the output it gave.
    void inputBlock(const float* inL, const float* inR, const float* outL, const float* outR,
                    int64_t n);
    // One block of the tail (silent input).
    void tailBlock(const float* outL, const float* outR, int64_t n);

    // True once no further tail block is needed.
    bool done() const;
    // The output's length in frames, input included, as far as it is known: it only grows,
    // and once done() it is final. Frames rendered beyond it are dropped.
    int64_t end() const;
    int64_t inputFrames() const { return inputEnd_; }

  private:
    void watch(const float* outL, const float* outR, int64_t n, int64_t fromIndex);

    double threshold_;
    int64_t quietFrames_, maxTail_, confirmFrames_, guardFrames_, fixed_;
    int64_t pos_ = 0;         // frames seen
    int64_t inputEnd_ = 0;    // frames of input
    int64_t lastActive_ = -1; // last frame with a non-zero input sample
    int64_t lastLoud_ = -1;   // last audible output frame after lastActive_, or -1
};

} // namespace k27::render
