// The reverb's building blocks: first-order shelving filter, delay line (plain
// or allpass, integer or 4-point Hermite read), the 100 ms parameter ramp and the
// modulation oscillator. All plain records of 32-bit fields; no allocation after
// DelayLine::init.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/dsp_math.h"

// ---------------------------------------------------------------------------
// ShelfFilter: y = b0*x + b1*x1 - a1*y1, bilinear design around tanApprox.
// The filter holds its design; its states x1 and y1 live with the caller.

struct ShelfFilter {
    float sampleRate;
    float piOverFs; // 3.1415927 / sampleRate
    float minFreq;  // sampleRate / 24576
    float maxFreq;  // sampleRate * 8 / 17
    float b0;
    float b1;
    float a1;
    float gainDb;
    float freqHz; // last corner frequency, after clamping

    // Coefficients, gain and frequency 0: outputs silence until designed.
    void init(float rate);
    // Gain 10^(dB/20) at 0 Hz, 1 at Nyquist.
    void setLowShelf(float freq, float dB);
    // Gain 1 at 0 Hz, 10^(dB/20) at Nyquist.
    void setHighShelf(float freq, float dB);

    // x1: the previous input + 2e-20; y1: the previous output + 2e-20.
    float tick(float x, float& x1, float& y1) const {
        const float y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x + kDenormalOffset;
        y1 = y + kDenormalOffset;
        return y;
    }
};

// The states of a high shelf feeding a low shelf. The low shelf's previous
// input plus the offset is exactly the high shelf's previous output plus the
// offset, so the two shelves share that state (mid): three states, not four.
// They are references into the engine's FilterStates, the states' only home.
struct CascadeLane {
    float& x1;  // the high shelf's previous input + 2e-20
    float& mid; // its previous output (the low shelf's previous input) + 2e-20
    float& y1;  // the low shelf's previous output + 2e-20
};

// The low shelf's output of hi then lo.
inline float cascadeTick(const ShelfFilter& hi, const ShelfFilter& lo, float x, CascadeLane s) {
    float loX1 = s.mid;
    return lo.tick(hi.tick(x, s.x1, s.mid), loX1, s.y1);
}

// ---------------------------------------------------------------------------
// Delay buffers come from a replaceable allocator so tests can make allocation
// fail. Both functions must be set together; null restores the default
// (operator new[] (nothrow) / delete[]).
using DelayBufferAllocate = float* (*)(std::size_t samples);
using DelayBufferRelease = void (*)(float* buffer);
void setDelayBufferAllocator(DelayBufferAllocate allocate, DelayBufferRelease release);
float* allocateDelayBuffer(std::size_t samples);
void releaseDelayBuffer(float* buffer);

// ---------------------------------------------------------------------------
// DelayLine: circular buffer written before it is read, so a delay of 0 returns
// the sample just written. The allpass variants feed back the delayed sample
// through two shelves (the damping inside the diffusers); the states of those
// shelves come from the caller, and the low shelf's (y1, its output plus the
// offset) is the loop state the next sample's allpass starts from.

struct DelayLine {
    float sampleRate;
    int32_t length; // samples in buffer
    float* buffer;  // owned; released by ReverbEngine::freeBuffers
    int32_t writeIndex;
    int32_t delayInt;  // 0 .. length-1
    float delayFrac;   // 0 <= frac < 1
    float allpassCoef; // g
    ShelfFilter highShelf;
    ShelfFilter lowShelf;

    // length = trunc(maxSeconds * rate) + 2. Returns 0, or -1 when the buffer
    // cannot be allocated (buffer stays null, sampleRate and length are set).
    int32_t init(float rate, float maxSeconds);
    // Silence the buffer in place and undesign the shelves (delayFrac is kept).
    void clear();
    // Frees the buffer if present.
    void release();

    void setDelay(float seconds) {
        float d = sampleRate * seconds;
        if (d < 0.0f) d = 0.0f;
        if (d >= static_cast<float>(length)) d = static_cast<float>(length - 1);
        delayInt = static_cast<int32_t>(d);
        delayFrac = d - static_cast<float>(delayInt);
    }

    int32_t wrap(int32_t i) const {
        if (i < 0) return i + length;
        if (i >= length) return i - length;
        return i;
    }
    void advance() {
        if (++writeIndex == length) writeIndex = 0;
    }

    // 4-point, 3rd-order Hermite read around writeIndex - delayInt.
    float hermite4() const {
        const int32_t r = wrap(writeIndex - delayInt);
        const float xn = buffer[wrap(r + 1)];
        const float x0 = buffer[r];
        const float xo = buffer[wrap(r - 1)];
        const float xo2 = buffer[wrap(r - 2)];
        const float u = delayFrac;
        const float c1 = 0.5f * (xo - xn);
        const float c2 = xn - 2.5f * x0 + 2.0f * xo - 0.5f * xo2;
        const float c3 = 1.5f * (x0 - xo) + 0.5f * (xo2 - xn);
        return ((c3 * u + c2) * u + c1) * u + x0;
    }

    float plain(float x) {
        buffer[writeIndex] = x;
        const float s = buffer[wrap(writeIndex - delayInt)];
        advance();
        return s;
    }
    float plainHermite(float x) {
        buffer[writeIndex] = x;
        const float s = hermite4();
        advance();
        return s;
    }
    float allpass(float x, CascadeLane damping) {
        const float g = allpassCoef;
        const float out = damping.y1 - g * x;
        buffer[writeIndex] = x + g * out;
        const float s = buffer[wrap(writeIndex - delayInt)];
        advance();
        cascadeTick(highShelf, lowShelf, s, damping);
        return out;
    }
    float allpassHermite(float x, CascadeLane damping) {
        const float g = allpassCoef;
        const float out = damping.y1 - g * x;
        buffer[writeIndex] = x + g * out;
        const float s = hermite4();
        advance();
        cascadeTick(highShelf, lowShelf, s, damping);
        return out;
    }
};

// ---------------------------------------------------------------------------
// ParamRamp: a linear crossfade of several values towards their targets. The
// engine keeps its ramp fields inline (rampPos, rampStep, rampActive, rampPair).

struct RampPair {
    float start;
    float now;
};

// Increment of the position per sample for a ramp of `seconds` (at least one
// sample long).
inline float rampStepFor(float seconds, float rate) {
    const float oneSample = 1.0f / rate;
    if (seconds < oneSample) seconds = oneSample;
    return (1.0f / seconds) / rate;
}

// Moves one pair to position pos on its way to target; at pos 0 the pair
// restarts from wherever it currently is.
inline void rampInterpolate(RampPair& pair, float pos, float target) {
    if (pos == 0.0f) pair.start = pair.now;
    pair.now = (1.0f - pos) * pair.start + pos * target;
}

// One ramp step: stops one sample after the position has reached 1.
inline void rampTick(float& pos, float step, uint8_t& active) {
    if (pos == 1.0f) {
        active = 0;
    } else {
        pos = pos + step;
        if (pos > 1.0f) pos = 1.0f;
    }
}

// ---------------------------------------------------------------------------
// Modulation oscillator: phase in cycles, kept in [-0.5, 0.5].

inline float oscillatorTick(float& phase, float step) {
    phase = wrapPhase(phase + step);
    return phase;
}

// Mixer law g(u) = 2u - u^2 shared by the early/late and dry/wet balances.
inline float mixLaw(float u) {
    return 2.0f * u - u * u;
}
