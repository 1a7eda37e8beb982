#include "tools/render/tail_detector.h"

#include <cmath>

namespace k27::render {

TailDetector::TailDetector(double sampleRate, int64_t fixedFrames, double thresholdDb,
                           double quietSeconds, double maxTailSeconds, double arrivalGuardSeconds)
    : threshold_(std::pow(10.0, thresholdDb / 20.0)),
      quietFrames_(int64_t(std::llround(quietSeconds * sampleRate))),
      maxTail_(int64_t(std::llround(maxTailSeconds * sampleRate))),
      guardFrames_(int64_t(std::llround(arrivalGuardSeconds * sampleRate))), fixed_(fixedFrames) {
    if (fixed_ == 0) done_ = true;
}

void TailDetector::watchOutput(float l, float r) {
    if (pos_ <= lastActive_) return;
    if (std::fabs(l) >= threshold_ || std::fabs(r) >= threshold_) {
        armed_ = true;
        quietRun_ = 0;
    } else if (armed_) {
        ++quietRun_;
    }
}

void TailDetector::inputBlock(const float* inL, const float* inR, const float* outL,
                              const float* outR, int64_t n) {
    if (n <= 0) return;
    // Backward scans instead of a test per sample: in music the last input sample of a block
    // is nearly always non-zero, and then only the output after it matters.
    int64_t active = n - 1;
    while (active >= 0 && inL[active] == 0.0f && inR[active] == 0.0f)
        --active;
    if (active >= 0) {
        lastActive_ = pos_ + active;
        armed_ = false;
        quietRun_ = 0;
    }
    int64_t loud = n - 1;
    while (loud > active && std::fabs(outL[loud]) < threshold_ &&
           std::fabs(outR[loud]) < threshold_)
        --loud;
    if (loud > active) {
        armed_ = true;
        quietRun_ = n - 1 - loud;
    } else if (armed_) {
        quietRun_ += n - 1 - active;
    }
    pos_ += n;
}

bool TailDetector::shouldEnd() const {
    if (fixed_ >= 0) return tail_ >= fixed_;
    return (armed_ && quietRun_ >= quietFrames_) || tail_ >= maxTail_ ||
           (!armed_ && pos_ - lastActive_ > guardFrames_);
}

int64_t TailDetector::tailBlock(const float* outL, const float* outR, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        if (done_ || shouldEnd()) {
            done_ = true;
            return i;
        }
        watchOutput(outL[i], outR[i]);
        ++pos_;
        ++tail_;
    }
    if (shouldEnd()) done_ = true;
    return n;
}

} // namespace k27::render
