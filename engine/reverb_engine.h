// ReverbEngine: every piece of reverb state in one plain structure.
//
// Per channel: pre-delay, three allpass diffusers with damping shelves, early
// shelves; then a late network of three modulated allpasses and a modulated
// delay per channel whose tails cross over to the other channel on every pass.
//
// Lifecycle (the owner's duty): clear(rate), init(), apply a program
// (setParameter(-2, 0) then indices 0..kParamCount-1), then process() blocks interleaved
// with setParameter(). On a new sample rate: freeBuffers(), then the same again.
// freeBuffers() before destruction.
//
// Threads: the engine is single-threaded plain code; the owner serialises
// setParameter() against process(). Each block leaves its peaks and the
// oscillator's sign in blockPeak and lfoPositive, for the owner to pass on to
// whoever shows them.
#pragma once

#include <cstdint>

#include "engine/building_blocks.h"
#include "engine/dsp_math.h"
#include "engine/param_table.h"

inline constexpr int32_t kRampPairCount = 17;

// Every shelf of the engine is half of a cascade (a high shelf feeding a low
// shelf, see CascadeLane), and the cascades' states are kept in groups of four
// lanes, in the order in which the vector audio paths tick them four at a time:
//   allpass stage k (0..2): early diffusers 2k, 2k+1, late lines 2k, 2k+1;
//     the damping inside each allpass loop, whose y1 is the loop state
//   kLoopCascades: the loop shelves, left and right (lanes 2, 3 are spare:
//     the vector paths tick copies of lanes 0, 1 there, which nothing reads)
//   kOutputCascades: the early shelves, left and right, then the output
//     equaliser, left and right
// This table is the states' only home: every variant of the audio path, the
// resets and the tests read and write them here, so that a block loads and
// stores whole vectors and gathers nothing.
inline constexpr int kCascadeGroups = 5;
inline constexpr int kLoopCascades = 3;
inline constexpr int kOutputCascades = 4;

struct FilterStates {
    float x1[kCascadeGroups][4];
    float mid[kCascadeGroups][4];
    float y1[kCascadeGroups][4];

    CascadeLane lane(int group, int i) { return {x1[group][i], mid[group][i], y1[group][i]}; }
};
// Floats the x86-64 audio path keeps packed between blocks (audio_path_x86.inc).
inline constexpr int32_t kPackedCoefficientFloats = 180;

// Engine commands reached through setParameter's negative indices.
inline constexpr int32_t CommandDryOnly = -1;
inline constexpr int32_t CommandReset = -2;

// Seconds of audio each delay line can hold.
inline constexpr float kPreDelayMaxSeconds = 0.4f;
inline constexpr float kEarlyMaxSeconds = 0.3f;
inline constexpr float kLateMaxSeconds = 2.0f;

struct ReverbEngine {
    // Host block fields, set by the owner before each process() call.
    float sampleRate;
    uint8_t replacing; // 1: overwrite outputs; 0: add to them
    float** inputs;    // [2] channel pointers (left, right)
    float** outputs;   // [2]
    int32_t sampleFrames;

    ParamRecord params[kParamCount];

    // Largest absolute sample of the last block: input left, right, output
    // left, right (what the meters show).
    float blockPeak[4];
    uint8_t lfoPositive; // oscillator phase >= 0 at the block's last frame

    // Parameter values kept for the update functions.
    float preDelaySec;
    float preSymmetry;
    float earlySizeNote;
    float earlySymmetry; // semitones
    float lateSizeNote;
    float lateSymmetry; // semitones

    // Ramp targets, in seconds.
    float shortDelayTarget[8]; // preDelayL, preDelayR, earlyDiffuser[0..5]
    float lateDelayTarget[8];  // lateLine[0..7]
    float modDepthTarget;

    // Ramped values read by the audio path.
    float lateDelayNow[8];
    float modDepthNow;

    float loopFeedback[2]; // previous frame's filtered tails, left and right
    float loopGain;
    float rt60Sec;
    float volume;

    // 100 ms parameter ramp. Pairs 0..7 follow shortDelayTarget, 8..15
    // lateDelayTarget, 16 modDepthTarget.
    float rampSampleRate;
    float rampPos;
    float rampStep;
    uint8_t rampActive;
    RampPair rampPair[kRampPairCount];

    // Modulation oscillator.
    float invSampleRate;
    float lfoStep;  // cycles per sample
    float lfoPhase; // cycles, in [-0.5, 0.5]

    // States of every shelf and allpass loop (see FilterStates).
    alignas(16) FilterStates filter;

    DelayLine preDelayL;
    DelayLine preDelayR;
    DelayLine earlyDiffuser[6]; // L1, R1, L2, R2, L3, R3
    ShelfFilter earlyHighShelf[2];
    ShelfFilter earlyLowShelf[2];
    // Allpasses L1, R1, L2, R2, L3, R3; loop delays L4, R4. Their delayInt and
    // delayFrac are working values of one frame: the audio path takes them from
    // lateDelayNow, modDepthNow and the oscillator every frame (the vector
    // paths in registers), so between blocks they hold nothing to rely on.
    DelayLine lateLine[8];
    ShelfFilter loopHighShelf[2];
    ShelfFilter loopLowShelf[2];
    float earlyGainL;
    float lateGainL;
    float earlyGainR;
    float lateGainR;
    ShelfFilter eqHighShelf[2];
    ShelfFilter eqLowShelf[2];
    float dryGainL;
    float wetGainL;
    float dryGainR;
    float wetGainR;

    // Set by init() when it has every delay buffer, cleared by freeBuffers().
    uint8_t buffersPresent;

    // Coefficients the x86-64 audio path keeps packed between blocks, so that a
    // short block does not gather them from the fields above again
    // (audio_path_x86.inc).
    // setParameter(), runCommand() and init() clear packedValid; code that
    // writes a coefficient, gain or delay length field directly between
    // blocks clears it too.
    uint8_t packedValid;
    float packed[kPackedCoefficientFloats]; // allpass, shelf and gain coefficients
    // Integer bounds of the late lines' modulated delays, and the ramped values
    // (lateDelayNow, modDepthNow) they were taken for; boundsInside is 0 when
    // a delay can reach 0 or the end of its line.
    uint8_t boundsInside;
    float boundsKey[9];
    int32_t boundsLo[8];
    int32_t boundsHi[8];

    // Zeroes every field, records the rate and rebuilds the parameter table.
    // Buffers must have been released before.
    void clear(float rate);
    // Allocates and initialises everything that depends on the sample rate.
    // A buffer that cannot be allocated stays absent (see buffersReady()).
    void init();
    // Renders sampleFrames frames from inputs to outputs. With a buffer missing
    // the network never runs: the dry input is copied (replacing) or nothing is
    // added (accumulating).
    void process();
    // Releases every delay buffer that is present.
    void freeBuffers();
    // True when all 16 delay buffers are present (init() took them all and
    // freeBuffers() has not run since); asked before every block.
    bool buffersReady() const { return buffersPresent != 0; }

    // Index 0..kParamCount-1: store v, map it through the curve, run the update function,
    // refresh display and text. -1 / -2: engine commands. Anything else: ignored.
    void setParameter(int32_t index, float v);
    void runCommand(float code);
    void commandDryOnly();
    void commandReset();

    float normalizedFromDisplay(int32_t index, float u) const {
        return ::normalizedFromDisplay(params, index, u);
    }

    // Read access for the frame and the editor; out-of-range indices write
    // nothing (getParamDisplay returns 0).
    void getParamName(int32_t index, char* dest) const;
    void getParamLabel(int32_t index, char* dest) const;
    void getParamText(int32_t index, char* dest) const;
    float getParamDisplay(int32_t index) const;
};

// Update functions referenced from the parameter table.
void updatePreDelay(ReverbEngine& e, float ms);
void updatePreSymmetry(ReverbEngine& e, float x);
void updateEarlySize(ReverbEngine& e, float note);
void updateEarlyDiffusion(ReverbEngine& e, float x);
void updateEarlySymmetry(ReverbEngine& e, float x);
void updateLateSize(ReverbEngine& e, float note);
void updateLateDiffusion(ReverbEngine& e, float x);
void updateLateSymmetry(ReverbEngine& e, float x);
void updateDecay(ReverbEngine& e, float seconds);
void updateLowDampFrequency(ReverbEngine& e, float hz);
void updateLowDamp(ReverbEngine& e, float dB);
void updateHighDampFrequency(ReverbEngine& e, float hz);
void updateHighDamp(ReverbEngine& e, float dB);
void updateModRate(ReverbEngine& e, float hz);
void updateModDepth(ReverbEngine& e, float ms);
void updateEqLowFrequency(ReverbEngine& e, float hz);
void updateEqLowGain(ReverbEngine& e, float dB);
void updateEqHighFrequency(ReverbEngine& e, float hz);
void updateEqHighGain(ReverbEngine& e, float dB);
void updateEarlyLateMix(ReverbEngine& e, float x);
void updateVolume(ReverbEngine& e, float dB);
void updateEffectMix(ReverbEngine& e, float x);

// Period in seconds of equal-tempered note n (note 69 = 440 Hz).
float noteDelay(float note);
