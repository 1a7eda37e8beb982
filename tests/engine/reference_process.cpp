/*
 * Recomputes the engine's audio path one frame at a time directly on its fields, as the
 * bit-for-bit yardstick for process(). Each frame cleans the input, advances the parameter ramp
 * and moves the short delays to it, ticks the oscillator to modulate the eight late lines, then
 * runs the pre-delays, the early diffusers and shelves, and the cross-fed late chain with its loop
 * shelves. The output equalizer and the dry, wet and volume gains come last. Input and output
 * peaks reach blockPeak only after the whole block.
 */
#include "reference_process.h"

#include <algorithm>
#include <cmath>

#include "engine/reverb_engine.h"

namespace {

// Offsets in cycles for the eight late lines. After one subtraction of 1 above 0.5, 0.3 + 0.375 =
// 0.675 becomes -0.325.
constexpr float kOffset[8] = {0.0f, 0.625f, 0.125f, 0.25f, 0.375f, 0.5f, 0.75f, 0.875f};

// A NaN or infinite input becomes 0, so it never enters the delay lines or the feedback loop.
float finiteOrZero(float x) {
    return std::isfinite(x) ? x : 0.0f;
}

} // namespace

void referenceProcess(ReverbEngine& e) {
    // An empty or negative block changes nothing, not even the peaks.
    if (e.sampleFrames <= 0) return;
    // Without buffers, replacing mode copies input to output, accumulating mode leaves the outputs
    // alone, and no state changes.
    if (!e.buffersReady()) {
        if (e.replacing)
            for (int c = 0; c < 2; ++c)
                for (int32_t n = 0; n < e.sampleFrames; ++n)
                    e.outputs[c][n] = e.inputs[c][n];
        return;
    }
    // Slots 0 and 1 hold the cleaned input peaks; slots 2 and 3 hold the output peaks.
    float peak[4] = {0, 0, 0, 0};
    FilterStates& f = e.filter;
    for (int32_t n = 0; n < e.sampleFrames; ++n) {
        const float inL = finiteOrZero(e.inputs[0][n]);
        const float inR = finiteOrZero(e.inputs[1][n]);
        peak[0] = std::max(peak[0], std::fabs(inL));
        peak[1] = std::max(peak[1], std::fabs(inR));

        // All 17 pairs are interpolated at the same position before the ramp advances. Pairs 0–1
        // are the pre-delays, 2–7 the early diffusers, 8–15 the late lines and 16 the depth. The
        // late values are copied out because the modulation below needs them every frame.
        if (e.rampActive) {
            const float p = e.rampPos;
            for (int k = 0; k < 8; ++k)
                rampInterpolate(e.rampPair[k], p, e.shortDelayTarget[k]);
            for (int k = 0; k < 8; ++k) {
                rampInterpolate(e.rampPair[8 + k], p, e.lateDelayTarget[k]);
                e.lateDelayNow[k] = e.rampPair[8 + k].now;
            }
            rampInterpolate(e.rampPair[16], p, e.modDepthTarget);
            e.modDepthNow = e.rampPair[16].now;
            rampTick(e.rampPos, e.rampStep, e.rampActive);
            e.preDelayL.setDelay(e.rampPair[0].now);
            e.preDelayR.setDelay(e.rampPair[1].now);
            for (int k = 0; k < 6; ++k)
                e.earlyDiffuser[k].setDelay(e.rampPair[2 + k].now);
        }

        // The oscillator advances once per frame, and all eight late lines read that one phase.
        const float phase = oscillatorTick(e.lfoPhase, e.lfoStep);
        for (int k = 0; k < 8; ++k) {
            float q = phase + kOffset[k];
            if (q > 0.5f) q = q - 1.0f;
            e.lateLine[k].setDelay(parabolicSine(q) * e.modDepthNow + e.lateDelayNow[k]);
        }

        const float pL = e.preDelayL.plain(inL);
        const float pR = e.preDelayR.plain(inR);
        const float d0 = e.earlyDiffuser[0].allpass(pL, f.lane(0, 0));
        const float d1 = e.earlyDiffuser[1].allpass(pR, f.lane(0, 1));
        const float d2 = e.earlyDiffuser[2].allpass(d0, f.lane(1, 0));
        const float d3 = e.earlyDiffuser[3].allpass(d1, f.lane(1, 1));
        const float eL = e.earlyDiffuser[4].allpass(d2, f.lane(2, 0));
        const float eR = e.earlyDiffuser[5].allpass(d3, f.lane(2, 1));
        const float earlyL =
            cascadeTick(e.earlyHighShelf[0], e.earlyLowShelf[0], eL, f.lane(kOutputCascades, 0));
        const float earlyR =
            cascadeTick(e.earlyHighShelf[1], e.earlyLowShelf[1], eR, f.lane(kOutputCascades, 1));
        // Each side takes the other side's loop output from the previous frame, scaled by
        // loopGain.
        const float lateInL = earlyL + e.loopGain * e.loopFeedback[1];
        const float lateInR = earlyR + e.loopGain * e.loopFeedback[0];
        // The filter group is the chain stage. Lanes 0–1 carry the early diffusers and lanes 2–3
        // the late lines.
        const float l0 = e.lateLine[0].allpassHermite(lateInL, f.lane(0, 2));
        const float l1 = e.lateLine[1].allpassHermite(lateInR, f.lane(0, 3));
        const float l2 = e.lateLine[2].allpassHermite(l0, f.lane(1, 2));
        const float l3 = e.lateLine[3].allpassHermite(l1, f.lane(1, 3));
        const float lateOutL = e.lateLine[4].allpassHermite(l2, f.lane(2, 2));
        const float lateOutR = e.lateLine[5].allpassHermite(l3, f.lane(2, 3));
        const float dL = e.lateLine[6].plainHermite(lateOutL);
        const float dR = e.lateLine[7].plainHermite(lateOutR);
        // Stored for use by the next frame's late inputs.
        e.loopFeedback[0] =
            cascadeTick(e.loopHighShelf[0], e.loopLowShelf[0], dL, f.lane(kLoopCascades, 0));
        e.loopFeedback[1] =
            cascadeTick(e.loopHighShelf[1], e.loopLowShelf[1], dR, f.lane(kLoopCascades, 1));
        const float mixL = e.earlyGainL * earlyL + e.lateGainL * lateOutL;
        const float mixR = e.earlyGainR * earlyR + e.lateGainR * lateOutR;
        const float wetL =
            cascadeTick(e.eqHighShelf[0], e.eqLowShelf[0], mixL, f.lane(kOutputCascades, 2));
        const float wetR =
            cascadeTick(e.eqHighShelf[1], e.eqLowShelf[1], mixR, f.lane(kOutputCascades, 3));
        // Volume scales the dry and wet paths together.
        const float outL = (inL * e.dryGainL + wetL * e.wetGainL) * e.volume;
        const float outR = (inR * e.dryGainR + wetR * e.wetGainR) * e.volume;
        peak[2] = std::max(peak[2], std::fabs(outL));
        peak[3] = std::max(peak[3], std::fabs(outR));
        if (e.replacing) {
            e.outputs[0][n] = outL;
            e.outputs[1][n] = outR;
        } else {
            e.outputs[0][n] += outL;
            e.outputs[1][n] += outR;
        }
        // Only the last frame's phase survives the block.
        e.lfoPositive = phase >= 0.0f ? 1 : 0;
    }
    for (int i = 0; i < 4; ++i)
        e.blockPeak[i] = peak[i];
}
