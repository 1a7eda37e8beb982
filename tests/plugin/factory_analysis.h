// Decay time and first arrival of a rendered impulse response.
//
// Plain functions over a mono sample array, no engine or plug-in headers, so the tests and the
// renderer measure a program the same way.
#pragma once

#include <cstddef>

namespace k27 {

enum class DecayMethod {
    T30,      // Schroeder backward integral, line fitted from -5 to -35 dB
    T20,      // the same from -5 to -25 dB, when the render ends too early for T30
    Envelope, // slope of the windowed energy envelope, for tails far longer than the render
    None,     // silent, or no decay to measure
};

struct DecayAnalysis {
    double rt60Seconds = 0.0;          // 60 dB decay time extrapolated from the fitted slope
    double firstArrivalSeconds = -1.0; // first sample within 40 dB of the peak; -1 when silent
    DecayMethod method = DecayMethod::None;
};

// samples[0] is the instant the impulse entered. The render should run until the tail has
// fallen well below the peak (50 dB or more for T30); a shorter render falls back to T20 or the
// envelope slope, which the result names.
DecayAnalysis analyseImpulseResponse(const float* samples, size_t count, double sampleRate);

// Mean energy of the last `seconds` of the render relative to the loudest window of that length,
// in dB (0 for silence): how far the tail has fallen, for deciding when to stop rendering.
double tailLevelDb(const float* samples, size_t count, double sampleRate, double seconds);

const char* decayMethodName(DecayMethod method);

} // namespace k27
