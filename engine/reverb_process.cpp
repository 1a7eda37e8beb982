// The audio path: one loop over the block, frame by frame.
#include <algorithm>
#include <cmath>

#include "engine/reverb_engine.h"

namespace {

// Modulation phase offset of each late line: the eight multiples of 1/8, the
// first right line at 0.625.
constexpr float kLateLfoOffset[8] = {0.0f, 0.625f, 0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 0.875f};

// A NaN or infinity from upstream would circulate in the loop for good: it
// enters as silence instead. Finite samples pass untouched.
inline float finiteOrZero(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

inline void raisePeak(std::atomic<float>& cell, float local) {
    const float held = cell.load(std::memory_order_relaxed);
    if (local > held) cell.store(local, std::memory_order_relaxed);
}

void passDry(ReverbEngine& e) {
    if (!e.replacing) return;
    for (int c = 0; c < 2; ++c) {
        const float* in = e.inputs[c];
        float* out = e.outputs[c];
        for (int32_t n = 0; n < e.sampleFrames; ++n)
            out[n] = in[n];
    }
}

} // namespace

void ReverbEngine::process() {
    if (sampleFrames <= 0) return;
    if (!buffersReady()) {
        passDry(*this);
        return;
    }
    const float* inL_ = inputs[0];
    const float* inR_ = inputs[1];
    float* outL_ = outputs[0];
    float* outR_ = outputs[1];
    float peakInL = 0.0f, peakInR = 0.0f, peakOutL = 0.0f, peakOutR = 0.0f;

    for (int32_t n = 0; n < sampleFrames; ++n) {
        const float inL = finiteOrZero(inL_[n]);
        const float inR = finiteOrZero(inR_[n]);
        peakInL = std::max(peakInL, std::fabs(inL));
        peakInR = std::max(peakInR, std::fabs(inR));

        if (rampActive) {
            const float p = rampPos;
            for (int k = 0; k < 8; ++k)
                rampInterpolate(rampPair[k], p, shortDelayTarget[k]);
            for (int k = 0; k < 8; ++k) {
                rampInterpolate(rampPair[8 + k], p, lateDelayTarget[k]);
                lateDelayNow[k] = rampPair[8 + k].now;
            }
            rampInterpolate(rampPair[16], p, modDepthTarget);
            modDepthNow = rampPair[16].now;
            rampTick(rampPos, rampStep, rampActive);
            preDelayL.setDelay(rampPair[0].now);
            preDelayR.setDelay(rampPair[1].now);
            for (int k = 0; k < 6; ++k)
                earlyDiffuser[k].setDelay(rampPair[2 + k].now);
        }

        const float phase = oscillatorTick(lfoPhase, lfoStep);
        const uint8_t positive = phase >= 0.0f ? 1 : 0;

        for (int k = 0; k < 8; ++k) {
            float q = phase + kLateLfoOffset[k];
            if (q > 0.5f) q = q - 1.0f;
            const float m = parabolicSine(q);
            lateLine[k].setDelay(m * modDepthNow + lateDelayNow[k]);
        }

        const float pL = preDelayL.plain(inL);
        const float pR = preDelayR.plain(inR);

        const float d0 = earlyDiffuser[0].allpass(pL);
        const float d1 = earlyDiffuser[1].allpass(pR);
        const float d2 = earlyDiffuser[2].allpass(d0);
        const float d3 = earlyDiffuser[3].allpass(d1);
        const float eL = earlyDiffuser[4].allpass(d2);
        const float eR = earlyDiffuser[5].allpass(d3);

        const float earlyL = earlyLowShelf[0].tick(earlyHighShelf[0].tick(eL));
        const float earlyR = earlyLowShelf[1].tick(earlyHighShelf[1].tick(eR));

        const float lateInL = earlyL + loopGain * loopFeedback[1];
        const float lateInR = earlyR + loopGain * loopFeedback[0];

        const float l0 = lateLine[0].allpassHermite(lateInL);
        const float l1 = lateLine[1].allpassHermite(lateInR);
        const float l2 = lateLine[2].allpassHermite(l0);
        const float l3 = lateLine[3].allpassHermite(l1);
        const float lateOutL = lateLine[4].allpassHermite(l2);
        const float lateOutR = lateLine[5].allpassHermite(l3);

        const float dL = lateLine[6].plainHermite(lateOutL);
        const float dR = lateLine[7].plainHermite(lateOutR);
        loopFeedback[0] = loopLowShelf[0].tick(loopHighShelf[0].tick(dL));
        loopFeedback[1] = loopLowShelf[1].tick(loopHighShelf[1].tick(dR));

        const float mixL = earlyGainL * earlyL + lateGainL * lateOutL;
        const float mixR = earlyGainR * earlyR + lateGainR * lateOutR;

        const float wetL = eqLowShelf[0].tick(eqHighShelf[0].tick(mixL));
        const float wetR = eqLowShelf[1].tick(eqHighShelf[1].tick(mixR));

        const float outL = (inL * dryGainL + wetL * wetGainL) * volume;
        const float outR = (inR * dryGainR + wetR * wetGainR) * volume;

        peakOutL = std::max(peakOutL, std::fabs(outL));
        peakOutR = std::max(peakOutR, std::fabs(outR));

        if (replacing) {
            outL_[n] = outL;
            outR_[n] = outR;
        } else {
            outL_[n] += outL;
            outR_[n] += outR;
        }
        if (n == sampleFrames - 1) lfoPositive.store(positive, std::memory_order_relaxed);
    }

    raisePeak(inPeakL, peakInL);
    raisePeak(inPeakR, peakInR);
    raisePeak(outPeakL, peakOutL);
    raisePeak(outPeakR, peakOutR);
}
