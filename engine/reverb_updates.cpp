// Parameter updates and engine commands. Delay times only ever set targets; the
// audio path glides to them over 100 ms. Coefficients and gains jump.
#include <cmath>

#include "engine/reverb_engine.h"

float noteDelay(float note) {
    const float p = static_cast<float>(std::pow(2.0, double((note - 69.0f) * 0.083333336f)));
    return 1.0f / (440.0f * p);
}

namespace {

void restartRamp(ReverbEngine& e) {
    e.rampPos = 0.0f;
    e.rampActive = 1;
}

void computePreDelayTargets(ReverbEngine& e) {
    e.shortDelayTarget[0] = (1.0f + e.preSymmetry) * e.preDelaySec;
    e.shortDelayTarget[1] = (1.0f - e.preSymmetry) * e.preDelaySec;
}

// Diffusers a major third apart; symmetry tunes left up and right down.
void computeEarlyTargets(ReverbEngine& e) {
    const float n = e.earlySizeNote;
    const float s = e.earlySymmetry;
    e.shortDelayTarget[2] = noteDelay(n + s);
    e.shortDelayTarget[3] = noteDelay(n - s);
    e.shortDelayTarget[4] = noteDelay(n - 4.0f + s);
    e.shortDelayTarget[5] = noteDelay(n - 4.0f - s);
    e.shortDelayTarget[6] = noteDelay(n - 8.0f + s);
    e.shortDelayTarget[7] = noteDelay(n - 8.0f - s);
}

// 60 dB of attenuation per rt60Sec, applied once per period of the right loop
// delay. rt60Sec 0 (no decay applied yet) gives -inf and so a gain of 0.
void computeLoopGain(ReverbEngine& e) {
    const float exponent = e.lateDelayTarget[7] / e.rt60Sec * -60.0f * 0.05f;
    e.loopGain = static_cast<float>(std::pow(10.0, static_cast<double>(exponent)));
}

// Late lines a minor third apart.
void computeLateTargets(ReverbEngine& e) {
    const float n = e.lateSizeNote;
    const float t = e.lateSymmetry;
    e.lateDelayTarget[0] = noteDelay(n + t);
    e.lateDelayTarget[1] = noteDelay(n - t);
    e.lateDelayTarget[2] = noteDelay(n - 3.0f + t);
    e.lateDelayTarget[3] = noteDelay(n - 3.0f - t);
    e.lateDelayTarget[4] = noteDelay(n - 6.0f + t);
    e.lateDelayTarget[5] = noteDelay(n - 6.0f - t);
    e.lateDelayTarget[6] = noteDelay(n - 9.0f + t);
    e.lateDelayTarget[7] = noteDelay(n - 9.0f - t);
    computeLoopGain(e);
}

// The 16 damping shelves of one kind, in the order loop L/R, early diffusers,
// late allpasses, early output L/R.
template <typename Fn> void forEachLowDampingShelf(ReverbEngine& e, Fn fn) {
    fn(e.loopLowShelf[0]);
    fn(e.loopLowShelf[1]);
    for (int k = 0; k < 6; ++k)
        fn(e.earlyDiffuser[k].lowShelf);
    for (int k = 0; k < 6; ++k)
        fn(e.lateLine[k].lowShelf);
    fn(e.earlyLowShelf[0]);
    fn(e.earlyLowShelf[1]);
}

template <typename Fn> void forEachHighDampingShelf(ReverbEngine& e, Fn fn) {
    fn(e.loopHighShelf[0]);
    fn(e.loopHighShelf[1]);
    for (int k = 0; k < 6; ++k)
        fn(e.earlyDiffuser[k].highShelf);
    for (int k = 0; k < 6; ++k)
        fn(e.lateLine[k].highShelf);
    fn(e.earlyHighShelf[0]);
    fn(e.earlyHighShelf[1]);
}

} // namespace

void updatePreDelay(ReverbEngine& e, float ms) {
    e.preDelaySec = 0.001f * ms;
    computePreDelayTargets(e);
    restartRamp(e);
}

void updatePreSymmetry(ReverbEngine& e, float x) {
    e.preSymmetry = x;
    computePreDelayTargets(e);
    restartRamp(e);
}

void updateEarlySize(ReverbEngine& e, float note) {
    e.earlySizeNote = note;
    computeEarlyTargets(e);
    restartRamp(e);
}

void updateEarlyDiffusion(ReverbEngine& e, float x) {
    for (DelayLine& d : e.earlyDiffuser)
        d.allpassCoef = x;
}

void updateEarlySymmetry(ReverbEngine& e, float x) {
    e.earlySymmetry = 4.0f * x;
    computeEarlyTargets(e);
    restartRamp(e);
}

void updateLateSize(ReverbEngine& e, float note) {
    e.lateSizeNote = note;
    computeLateTargets(e);
    restartRamp(e);
}

void updateLateDiffusion(ReverbEngine& e, float x) {
    // The two loop delays (lines 6 and 7) are plain delays and keep g = 0.
    for (int k = 0; k < 6; ++k)
        e.lateLine[k].allpassCoef = x;
}

void updateLateSymmetry(ReverbEngine& e, float x) {
    e.lateSymmetry = 3.0f * x;
    computeLateTargets(e);
    restartRamp(e);
}

void updateDecay(ReverbEngine& e, float seconds) {
    e.rt60Sec = seconds;
    computeLoopGain(e);
}

void updateModRate(ReverbEngine& e, float hz) {
    e.lfoStep = hz * e.invSampleRate;
}

void updateModDepth(ReverbEngine& e, float ms) {
    e.modDepthTarget = 0.001f * ms;
    restartRamp(e);
}

void updateLowDampFrequency(ReverbEngine& e, float hz) {
    forEachLowDampingShelf(e, [hz](ShelfFilter& f) { f.setLowShelf(hz, f.gainDb); });
}

void updateLowDamp(ReverbEngine& e, float dB) {
    forEachLowDampingShelf(e, [dB](ShelfFilter& f) { f.setLowShelf(f.freqHz, dB); });
}

void updateHighDampFrequency(ReverbEngine& e, float hz) {
    forEachHighDampingShelf(e, [hz](ShelfFilter& f) { f.setHighShelf(hz, f.gainDb); });
}

void updateHighDamp(ReverbEngine& e, float dB) {
    forEachHighDampingShelf(e, [dB](ShelfFilter& f) { f.setHighShelf(f.freqHz, dB); });
}

void updateEqLowFrequency(ReverbEngine& e, float hz) {
    for (ShelfFilter& f : e.eqLowShelf)
        f.setLowShelf(hz, f.gainDb);
}

void updateEqLowGain(ReverbEngine& e, float dB) {
    for (ShelfFilter& f : e.eqLowShelf)
        f.setLowShelf(f.freqHz, dB);
}

void updateEqHighFrequency(ReverbEngine& e, float hz) {
    for (ShelfFilter& f : e.eqHighShelf)
        f.setHighShelf(hz, f.gainDb);
}

void updateEqHighGain(ReverbEngine& e, float dB) {
    for (ShelfFilter& f : e.eqHighShelf)
        f.setHighShelf(f.freqHz, dB);
}

void updateEarlyLateMix(ReverbEngine& e, float x) {
    e.earlyGainL = e.earlyGainR = mixLaw(1.0f - x);
    e.lateGainL = e.lateGainR = mixLaw(x);
}

void updateVolume(ReverbEngine& e, float dB) {
    e.volume = static_cast<float>(std::pow(10.0, double(0.05f * dB)));
}

void updateEffectMix(ReverbEngine& e, float x) {
    e.dryGainL = e.dryGainR = mixLaw(1.0f - x);
    e.wetGainL = e.wetGainR = mixLaw(x);
}

// ---------------------------------------------------------------------------
// Commands

void ReverbEngine::runCommand(float code) {
    const int32_t command = static_cast<int32_t>(code);
    if (command == CommandDryOnly)
        commandDryOnly();
    else if (command == CommandReset)
        commandReset();
}

void ReverbEngine::commandDryOnly() {
    packedValid = 0;
    dryGainL = 1.0f;
    wetGainL = 0.0f;
    dryGainR = 1.0f;
    wetGainR = 0.0f;
}

namespace {

void silenceShelf(ShelfFilter& f) {
    f.b0 = f.b1 = f.a1 = 0.0f;
    f.gainDb = f.freqHz = 0.0f;
}

} // namespace

void ReverbEngine::commandReset() {
    packedValid = 0;
    commandDryOnly();

    // Every ramped value restarts from 0: with no delay update before the next
    // sample they jump to their targets, otherwise they glide up from 0.
    rampPos = 1.0f;
    rampActive = 1;
    rampStep = 1.0f / (0.1f * rampSampleRate);
    for (RampPair& p : rampPair)
        p = {0.0f, 0.0f};

    lfoStep = 0.0f;
    lfoPhase = 0.0f;
    filter = FilterStates{};

    // Left channel, then right: its eight lines and its six free shelves.
    DelayLine* lines[2][8] = {
        {&preDelayL, &earlyDiffuser[0], &earlyDiffuser[2], &earlyDiffuser[4], &lateLine[0],
         &lateLine[2], &lateLine[4], &lateLine[6]},
        {&preDelayR, &earlyDiffuser[1], &earlyDiffuser[3], &earlyDiffuser[5], &lateLine[1],
         &lateLine[3], &lateLine[5], &lateLine[7]},
    };
    for (int c = 0; c < 2; ++c) {
        for (DelayLine* d : lines[c])
            d->clear();
        silenceShelf(earlyHighShelf[c]);
        silenceShelf(earlyLowShelf[c]);
        silenceShelf(loopHighShelf[c]);
        silenceShelf(loopLowShelf[c]);
        silenceShelf(eqHighShelf[c]);
        silenceShelf(eqLowShelf[c]);
    }
}
