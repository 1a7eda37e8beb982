#include "tools/render/tail_detector.h"

#include <algorithm>
#include <cmath>

namespace k27::render {

TailDetector::TailDetector(double sampleRate, int64_t fixedFrames, double thresholdDb,
                           double quietSeconds, double maxTailSeconds, double confirmSeconds,
                           double arrivalGuardSeconds)
    : threshold_(std::pow(10.0, thresholdDb / 20.0)),
      quietFrames_(int64_t(std::llround(quietSeconds * sampleRate))),
      maxTail_(int64_t(std::llround(maxTailSeconds * sampleRate))),
      confirmFrames_(int64_t(std::llround(confirmSeconds * sampleRate))),
      guardFrames_(int64_t(std::llround(arrivalGuardSeconds * sampleRate))), fixed_(fixedFrames) {}

// The last audible frame of out[from..n), scanning backwards: in a reverb tail that is
// usually the block's last frame, so this costs little.
void TailDetector::watch(const float* outL, const float* outR, int64_t n, int64_t from) {
    int64_t loud = n - 1;
    while (loud >= from && std::fabs(outL[loud]) < threshold_ && std::fabs(outR[loud]) < threshold_)
        --loud;
    if (loud >= from) lastLoud_ = pos_ + loud;
}

void TailDetector::inputBlock(const float* inL, const float* inR, const float* outL,
                              const float* outR, int64_t n) {
    if (n <= 0) return;
    int64_t active = n - 1;
    while (active >= 0 && inL[active] == 0.0f && inR[active] == 0.0f)
        --active;
    if (active >= 0) {
        lastActive_ = pos_ + active;
        lastLoud_ = -1; // wait for the response to this input
    }
    // Output at the input's own last frame is its dry part, not the response to it.
    watch(outL, outR, n, active + 1);
    pos_ += n;
    inputEnd_ = pos_;
}

void TailDetector::tailBlock(const float* outL, const float* outR, int64_t n) {
    watch(outL, outR, n, 0);
    pos_ += n;
}

int64_t TailDetector::end() const {
    if (fixed_ >= 0) return inputEnd_ + fixed_;
    const int64_t last = lastLoud_ >= 0 ? lastLoud_ : lastActive_;
    return std::min(inputEnd_ + maxTail_, std::max(inputEnd_, last + 1 + quietFrames_));
}

bool TailDetector::done() const {
    // A fixed tail is exactly as long as asked, whatever the automatic rule's limit.
    if (fixed_ >= 0) return pos_ >= end();
    if (pos_ - inputEnd_ >= maxTail_) return true;
    if (lastLoud_ >= 0) return pos_ >= end() && pos_ - lastLoud_ > confirmFrames_;
    return pos_ >= end() && pos_ - lastActive_ > guardFrames_;
}

} // namespace k27::render
