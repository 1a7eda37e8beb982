// Measurements of a rendered stereo response: levels, decay times, first arrival, tail correlation.
//
// Decay times follow the room-acoustics recipe: the Schroeder backward integral of the squared
// response gives the energy decay curve (EDC); a least-squares line through its -5 dB and -35 dB
// points gives T30, reported as RT60 (the time for 60 dB). Octave bands 125 Hz to 8 kHz are
// filtered on the time-reversed response so that the filters' own ringing does not lengthen short
// decays. Plain C++ without plug-in headers, so tests and tools can reuse it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace k27::analysis {

inline constexpr int kBandCount = 7;
inline constexpr std::array<double, kBandCount> kBandCentres = {125.0,  250.0,  500.0, 1000.0,
                                                                2000.0, 4000.0, 8000.0};

struct Levels {
    double peak = 0.0; // largest magnitude, linear
    double rms = 0.0;  // over the whole signal, linear
};

// A straight line through the EDC (in dB over seconds) and the RT60 it implies.
struct DecayFit {
    bool valid = false;
    double rt60 = 0.0;      // seconds for 60 dB
    double slope = 0.0;     // dB per second (negative)
    double intercept = 0.0; // dB at time 0 of the analysed segment
    double fromDb = -5.0;   // evaluation range actually used
    double toDb = -35.0;    // -35 for T30, -25 when only T20 was reachable
    const char* method = "T30";
};

struct ChannelAnalysis {
    Levels levels;
    DecayFit decay;                         // broadband
    std::array<DecayFit, kBandCount> bands; // invalid where the band lies above Nyquist
    double firstArrival = -1.0;             // seconds after the onset reference; -1 when silent
    std::vector<float> edcDb;               // broadband EDC of the decay segment, dB re its start
};

struct ResponseAnalysis {
    double sampleRate = 0.0;
    size_t frames = 0;
    size_t decayStart = 0; // frame where the analysed free decay begins
    std::array<ChannelAnalysis, 2> channels;
    double tailCorrelation = 0.0; // Pearson correlation of L and R over the tail
    double tailStart = 0.0;       // seconds, where the tail window begins
};

// The energy decay curve of x[0..n) in dB relative to the total energy (first value 0 dB).
// Samples after the energy is exhausted read -infinity.
std::vector<float> energyDecayCurve(const float* x, size_t n);

// T30 of x[0..n): the EDC is fitted between -5 and -35 dB. A recording that stops while still
// decaying would bend the curve down at its end, so the energy missing after the last sample is
// estimated from the decay rate and the final level and added back (two passes). Falls back to
// T20 (-5..-25 dB) when the compensated curve does not reach 5 dB below -35 dB, and is invalid
// when it does not reach 5 dB below -25 dB either. edcDb receives the compensated curve.
DecayFit measureDecay(const float* x, size_t n, double sampleRate, std::vector<float>* edcDb);

// Least-squares line through the part of edcDb between fromDb and toDb.
DecayFit fitDecay(const std::vector<float>& edcDb, double sampleRate, double fromDb, double toDb);

// A slower decay than measureDecay can see: where the recording ends before the curve reaches
// -30 dB (a tail far longer than the recording), the slope of the energy envelope in 50 ms
// windows, fitted from where the early, faster-decaying part has gone (1 s after the loudest
// window and 5 dB under it, or 3 s after it) to the end. method "envelope"; invalid when fewer
// than four windows remain or the envelope does not fall.
DecayFit measureEnvelopeDecay(const float* x, size_t n, double sampleRate);

// measureDecay, falling back to measureEnvelopeDecay when neither T30 nor T20 is in reach.
DecayFit measureLongDecay(const float* x, size_t n, double sampleRate);

// Mean energy of the last `seconds` of x relative to the loudest window of that length, in dB
// (0 for silence or a signal shorter than one window): how far a tail has fallen, for deciding
// when to stop rendering. Windows are aligned to the end of x.
double tailLevelDb(const float* x, size_t n, double sampleRate, double seconds);

// First sample whose magnitude comes within thresholdDb of the peak; -1 for silence.
// A rendered impulse response has no noise floor, so -60 dB finds the true first arrival even
// where the first samples of the early and late paths nearly cancel. A recorded input may
// carry a noise floor: its onset is taken at -40 dB.
inline constexpr double kArrivalThresholdDb = -60.0;
inline constexpr double kInputOnsetThresholdDb = -40.0;
long firstArrival(const float* x, size_t n, double thresholdDb = kArrivalThresholdDb);

// Octave band centred at centreHz: 6th-order Butterworth high-pass at centre/sqrt(2) and
// low-pass at centre*sqrt(2) (18 dB down half an octave outside the band), applied to the
// time-reversed signal. False when the band's upper
// edge is not below Nyquist.
bool octaveBand(const float* x, size_t n, double sampleRate, double centreHz,
                std::vector<float>& out);

Levels measureLevels(const float* x, size_t n);

// Pearson correlation of a and b over [0, n); 0 when either is silent.
double correlation(const float* a, const float* b, size_t n);

// ---- The character of a response: what a listener tells two reverbs apart by ----

// Normalized echo density (after Abel and Huang): in a window, the share of samples whose
// magnitude exceeds the window's RMS, divided by that share for Gaussian noise
// (erfc(1/sqrt 2) = 0.3173). About 1 where the reflections have merged into a diffuse tail,
// near 0 where a few separate echoes stand in silence. Averaged over windows of windowSec that
// start every windowSec / 4 from `from` and end before `to` (and n), each weighted by its
// energy, so that the faint filter tails between two echoes do not count as a dense stretch;
// 0 when no window fits or all are silent.
double echoDensity(const float* x, size_t n, double sampleRate, size_t from, size_t to,
                   double windowSec = 0.02);

// Centre of gravity of the energy spectrum of x[0..n) in Hz (zero-padded to a power of two):
// the usual correlate of brightness. 0 for silence.
double spectralCentroid(const float* x, size_t n, double sampleRate);

// A discrete echo: a 1 ms frame whose energy is the largest within minSpacingSec on either side.
struct Echo {
    double time = 0.0;      // seconds from x[0], start of the loudest frame
    double levelDb = 0.0;   // energy of the echo (its frame and the two beside it) re the loudest
    double clarityDb = 0.0; // that energy against all energy between it and the next echo
                            // (down to 40 dB under the range; after the last, to the end of x);
                            // 99 where that is silent
};

// The echoes of x[0..n) that come within rangeDb of the loudest, in time order. In a diffuse
// tail every "echo" stands barely above what follows it (clarity near or below 0 dB); a clean
// repeat stands far above the near-silence behind it (15 dB and more).
std::vector<Echo> discreteEchoes(const float* x, size_t n, double sampleRate, double rangeDb = 40.0,
                                 double minSpacingSec = 0.02);

// Energy of the difference of a and b over [0, n) against their summed energies: 0 for equal
// signals, 1 for uncorrelated ones of equal energy, 2 for opposite ones; 0 when both are silent.
// Two responses of one time-varying system to impulses sent at different times differ by how
// far the system moved in between.
double relativeDifference(const float* a, const float* b, size_t n);

// Everything at once. decayStart is the frame where the input stopped (0 for an impulse
// response): decay times are measured from there, levels over all frames. The first arrival
// is counted from onsetReference, the input's own onset (0 for an impulse at frame 0), at
// arrivalThresholdDb (kInputOnsetThresholdDb where a recorded input's noise floor goes
// through the reverb too).
ResponseAnalysis analyzeResponse(const float* left, const float* right, size_t frames,
                                 double sampleRate, size_t decayStart = 0,
                                 size_t onsetReference = 0,
                                 double arrivalThresholdDb = kArrivalThresholdDb);

// The human-readable report printed by --analyze.
std::string formatReport(const ResponseAnalysis& a);

double toDb(double linear); // 20 log10, -inf for 0

} // namespace k27::analysis
