/*
 * Implements the shelf filter's design, the swappable allocator behind delay buffers, and setting
 * up, clearing and freeing delay lines. init fixes the clamp range and zeroes the coefficients;
 * the set functions derive first-order bilinear shelves from tanApprox of the clamped corner.
 * DelayLine::init takes its buffer from the installed allocator, and release frees it through the
 * release function installed at that moment.
 */
#include "engine/building_blocks.h"

#include <cmath>
#include <new>

// ---------------------------------------------------------------------------
// ShelfFilter

void ShelfFilter::init(float rate) {
    sampleRate = rate;
    // Times the corner frequency, this is the prewarp angle: at 48000 Hz a 1000 Hz corner gives
    // about 0.0654.
    piOverFs = 3.1415927f / rate;
    minFreq = rate * 4.0690105e-5f; // rate / 24576
    // At 48000 Hz the range is about 1.95 Hz to 22588 Hz, below Nyquist, so the tangent stays
    // finite.
    maxFreq = rate * 0.47058824f;   // rate * 8 / 17
    b0 = 0.0f;
    b1 = 0.0f;
    a1 = 0.0f;
    gainDb = 0.0f;
    freqHz = 0.0f;
}

namespace {

float clampFrequency(const ShelfFilter& f, float freq) {
    if (freq < f.minFreq) freq = f.minFreq;
    if (freq > f.maxFreq) freq = f.maxFreq;
    return freq;
}

// The power is evaluated in double and held as f32 before use.
float linearGain(float dB) {
    // 0.05 * dB is dB / 20: -6 dB gives about 0.501.
    return static_cast<float>(std::pow(10.0, double(0.05f * dB)));
}

} // namespace

void ShelfFilter::setLowShelf(float freq, float dB) {
    const float f = clampFrequency(*this, freq);
    const float t = tanApprox(piOverFs * f);
    const float a = (t - 1.0f) / (t + 1.0f);
    const float g = linearGain(dB);
    // The DC gain (b0 + b1) / (1 + a1) works out to g and the Nyquist gain (b0 - b1) / (1 - a1) to
    // 1; at 0 dB, k = 0 and the filter passes its input unchanged.
    const float k = (t / (t + 1.0f)) * (g - 1.0f);
    b0 = 1.0f + k;
    b1 = a + k;
    a1 = a;
    gainDb = dB;
    freqHz = f;
}

void ShelfFilter::setHighShelf(float freq, float dB) {
    const float f = clampFrequency(*this, freq);
    const float t = tanApprox(piOverFs * f);
    const float a = (t - 1.0f) / (t + 1.0f);
    const float g = linearGain(dB);
    // Mirror of the low shelf: gain 1 at DC, g at Nyquist.
    const float k = (1.0f / (t + 1.0f)) * (g - 1.0f);
    b0 = 1.0f + k;
    b1 = a - k;
    a1 = a;
    gainDb = dB;
    freqHz = f;
}

// ---------------------------------------------------------------------------
// Delay buffers

namespace {

float* defaultAllocate(std::size_t samples) {
    // nothrow makes failure return null, which DelayLine::init reports as -1.
    return new (std::nothrow) float[samples];
}
void defaultRelease(float* buffer) {
    delete[] buffer;
}

DelayBufferAllocate gAllocate = defaultAllocate;
DelayBufferRelease gRelease = defaultRelease;

} // namespace

void setDelayBufferAllocator(DelayBufferAllocate allocate, DelayBufferRelease release) {
    // A pair with either function null installs both defaults, so no mixed pair is ever installed.
    if (allocate && release) {
        gAllocate = allocate;
        gRelease = release;
    } else {
        gAllocate = defaultAllocate;
        gRelease = defaultRelease;
    }
}

float* allocateDelayBuffer(std::size_t samples) {
    return gAllocate(samples);
}
void releaseDelayBuffer(float* buffer) {
    gRelease(buffer);
}

// ---------------------------------------------------------------------------
// DelayLine

int32_t DelayLine::init(float rate, float maxSeconds) {
    sampleRate = rate;
    // Despite its name this holds samples: 48000 Hz and 2 s give 96000.
    const float seconds = maxSeconds * rate;
    // A rate no host sends (negative, not finite, or a buffer beyond 2^31
    // samples) leaves the line without a buffer instead of overflowing.
    if (!(seconds >= 0.0f && seconds < 2.0e9f)) {
        length = 0;
        buffer = nullptr;
        return -1;
    }
    // For example 44100 Hz and 0.5 s give 22052 samples; setDelay caps the delay at 22051.
    length = static_cast<int32_t>(seconds) + 2;
    buffer = allocateDelayBuffer(static_cast<std::size_t>(length));
    // On failure length keeps its computed value while buffer stays null.
    if (!buffer) return -1;
    for (int32_t i = 0; i < length; ++i)
        buffer[i] = 0.0f;
    writeIndex = 0;
    delayInt = 0;
    allpassCoef = 0.0f;
    highShelf.init(rate);
    lowShelf.init(rate);
    return 0;
}

void DelayLine::clear() {
    if (buffer) {
        // Without a buffer only the indices and shelves are reset.
        for (int32_t i = 0; i < length; ++i)
            buffer[i] = 0.0f;
    }
    writeIndex = 0;
    delayInt = 0;
    allpassCoef = 0.0f;
    highShelf.init(sampleRate);
    lowShelf.init(sampleRate);
}

void DelayLine::release() {
    if (buffer) {
        releaseDelayBuffer(buffer);
        // Nulling makes a second release, or one after a failed init, do nothing.
        buffer = nullptr;
    }
}
