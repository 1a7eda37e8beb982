/*
 * Sets up and tears down the engine's sample-rate-dependent state. clear wipes the whole structure
 * and rebuilds the parameter table. init sizes every delay line and shelf for sampleRate and
 * resets the ramps, the oscillator and the filter states. freeBuffers releases the sixteen delay
 * lines, and buffersPresent records whether init obtained every one of them, which process checks
 * before each block.
 */
#include "engine/reverb_engine.h"

#include <cstring>

void ReverbEngine::clear(float rate) {
    // Every field is a float, an integer or a pointer, so all-zero bytes are
    // the zero state of each of them.
    std::memset(static_cast<void*>(this), 0, sizeof(ReverbEngine));
    sampleRate = rate;
    // This runs after the memset, which wiped the parameter records along with everything else.
    initParamTable(params);
}

void ReverbEngine::init() {
    const float rate = sampleRate;
    packedValid = 0;

    // With rampPos at 1 and every pair at 0, the ramped values take their targets at once unless
    // an update restarts the ramp from 0. rampStep spreads the ramp over 100 ms, for example
    // 1/4800 per sample at 48 kHz.
    rampSampleRate = rate;
    rampActive = 1;
    rampPos = 1.0f;
    rampStep = 1.0f / (rate * 0.1f);
    for (RampPair& p : rampPair)
        p = {0.0f, 0.0f};

    invSampleRate = 1.0f / rate;
    lfoStep = 0.0f;
    lfoPhase = 0.0f;
    filter = FilterStates{};

    preDelayL.init(rate, kPreDelayMaxSeconds);
    preDelayR.init(rate, kPreDelayMaxSeconds);
    lateLine[6].init(rate, kLateMaxSeconds);
    lateLine[7].init(rate, kLateMaxSeconds);
    for (int c = 0; c < 2; ++c) {
        loopHighShelf[c].init(rate);
        loopLowShelf[c].init(rate);
    }
    // Until the mix updates run, only the late path is mixed in and the output is all wet.
    earlyGainL = earlyGainR = 0.0f;
    lateGainL = lateGainR = 1.0f;
    for (int c = 0; c < 2; ++c) {
        eqHighShelf[c].init(rate);
        eqLowShelf[c].init(rate);
    }
    dryGainL = dryGainR = 0.0f;
    wetGainL = wetGainR = 1.0f;
    for (DelayLine& d : earlyDiffuser)
        d.init(rate, kEarlyMaxSeconds);
    for (int c = 0; c < 2; ++c) {
        earlyHighShelf[c].init(rate);
        earlyLowShelf[c].init(rate);
    }
    for (int k = 0; k < 6; ++k)
        lateLine[k].init(rate, kLateMaxSeconds);

    // A single missing buffer among the 16 leaves buffersPresent at 0, and process then runs no
    // network.
    bool all = preDelayL.buffer && preDelayR.buffer;
    for (const DelayLine& d : earlyDiffuser)
        all = all && d.buffer;
    for (const DelayLine& d : lateLine)
        all = all && d.buffer;
    buffersPresent = all ? 1 : 0;
}

void ReverbEngine::freeBuffers() {
    buffersPresent = 0;
    preDelayL.release();
    preDelayR.release();
    for (DelayLine& d : earlyDiffuser)
        d.release();
    for (DelayLine& d : lateLine)
        d.release();
}
