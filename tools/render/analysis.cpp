/*
 * Measures a rendered stereo response and formats the results as a text report. Decay times come
 * from a backward-integrated energy curve (decayCurve) that fitDecay fits with a straight line.
 * measureDecay refits twice, each time adding back the energy estimated to lie beyond the last
 * sample. Octave bands pass through Butterworth cascades run backwards in time. The other helpers
 * (echo density, spectral centroid, discrete echoes) are independent and keep no shared state.
 * analyzeResponse fills a ResponseAnalysis per channel, and formatReport only reads one.
 */
#include "tools/render/analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace k27::analysis {

namespace {

constexpr double kNegInf = -std::numeric_limits<double>::infinity();

// Backward integral with a constant added for the energy after the last sample.
std::vector<float> decayCurve(const float* x, size_t n, double tailEnergy) {
    std::vector<float> edc(n);
    if (n == 0) return edc;
    std::vector<double> e(n);
    double sum = tailEnergy;
    // Walks from the last sample to the first, so e[i] holds the energy from i to the end plus
    // tailEnergy. The `i-- > 0` form stops cleanly at 0 with an unsigned index.
    for (size_t i = n; i-- > 0;) {
        sum += double(x[i]) * double(x[i]);
        e[i] = sum;
    }
    // total includes the tail, so edc[0] is 0 dB whenever there is any energy. Example: x = {1, 1}
    // with no tail gives e = {2, 1} and edc = {0, -3.01} dB.
    const double total = e[0];
    for (size_t i = 0; i < n; ++i)
        edc[i] = total > 0.0 && e[i] > 0.0 ? float(10.0 * std::log10(e[i] / total))
                                           : -std::numeric_limits<float>::infinity();
    return edc;
}

// Mean power per sample over the last 50 ms, moved from the window's centre to the end
// along the fitted decay.
double finalPower(const float* x, size_t n, double sampleRate, double slopeDbPerSec) {
    // The window is 50 ms clamped to [1, n], e.g. 2400 samples at 48 kHz.
    const size_t w = std::max<size_t>(1, std::min(n, size_t(0.05 * sampleRate)));
    double sum = 0.0;
    for (size_t i = n - w; i < n; ++i)
        sum += double(x[i]) * double(x[i]);
    const double halfWindowSec = 0.5 * double(w) / sampleRate;
    // The window mean belongs to its centre, so it is moved half a window further along the slope.
    // At -60 dB/s and 48 kHz, half a window is 0.025 s and the factor is 10^(-0.15), about 0.708.
    return sum / double(w) * std::pow(10.0, slopeDbPerSec * halfWindowSec / 10.0);
}

// The smallest finite value the curve reaches.
double curveFloor(const std::vector<float>& edcDb) {
    // Starting at 0 keeps the result at or below 0 dB and gives 0 when every value is -infinity.
    double floor = 0.0;
    for (float v : edcDb)
        if (std::isfinite(v)) floor = std::min(floor, double(v));
    return floor;
}

// Biquad in transposed direct form II, double precision throughout: the 125 Hz band at
// 96 kHz has poles close to 1.
struct Biquad {
    // Coefficients are already divided by a0, so the recursion assumes a0 = 1; s1 and s2 carry
    // state from sample to sample, so each instance filters one signal from start to finish.
    double b0, b1, b2, a1, a2;
    double s1 = 0.0, s2 = 0.0;
    double run(double x) {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// Bilinear-transform second-order sections (pre-warped at the corner).
Biquad lowPass(double fs, double fc, double q) {
    // The corner is turned into radians per sample, and alpha sets the section's Q around that
    // corner.
    const double w = 2.0 * M_PI * fc / fs;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0,
            (1.0 - alpha) / a0};
}
Biquad highPass(double fs, double fc, double q) {
    const double w = 2.0 * M_PI * fc / fs;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
            (1.0 - alpha) / a0};
}

// The three section Qs of a 6th-order Butterworth response: 1 / (2 sin((2k - 1) pi / 12)).
constexpr double kButterworthQ[3] = {0.51763809020504152, 0.70710678118654752, 1.9318516525781366};

} // namespace

double toDb(double linear) {
    return linear > 0.0 ? 20.0 * std::log10(linear) : kNegInf;
}

std::vector<float> energyDecayCurve(const float* x, size_t n) {
    return decayCurve(x, n, 0.0);
}

// Because edcDb is a backward integral it never rises, so the sample where fromDb is reached
// cannot come after the one where toDb is reached.
DecayFit fitDecay(const std::vector<float>& edcDb, double sampleRate, double fromDb, double toDb) {
    DecayFit fit;
    fit.fromDb = fromDb;
    fit.toDb = toDb;
    const size_t n = edcDb.size();
    size_t first = n, last = n;
    for (size_t i = 0; i < n; ++i) {
        // first is the earliest sample at or below fromDb; the loop stops at the earliest sample
        // at or below toDb.
        if (first == n && edcDb[i] <= fromDb) first = i;
        if (edcDb[i] <= toDb) {
            last = i;
            break;
        }
    }
    // The fit needs at least three points, and both levels must actually be reached.
    if (first >= n || last >= n || last <= first + 1) return fit;
    // Least squares of level (dB) over time (s), centred for accuracy.
    const double count = double(last - first + 1);
    // The samples are evenly spaced, so the mean time is the midpoint of the first and last.
    const double tMean = (double(first) + double(last)) / 2.0 / sampleRate;
    double yMean = 0.0;
    for (size_t i = first; i <= last; ++i)
        yMean += edcDb[i];
    yMean /= count;
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = first; i <= last; ++i) {
        const double dt = double(i) / sampleRate - tMean;
        sxy += dt * (edcDb[i] - yMean);
        sxx += dt * dt;
    }
    if (sxx <= 0.0) return fit;
    fit.slope = sxy / sxx;
    // Rejects rising or flat lines, and also a NaN slope.
    if (!(fit.slope < 0.0)) return fit;
    fit.intercept = yMean - fit.slope * tMean;
    // Example: a slope of -120 dB/s gives an RT60 of 0.5 s.
    fit.rt60 = -60.0 / fit.slope;
    fit.valid = true;
    return fit;
}

DecayFit measureDecay(const float* x, size_t n, double sampleRate, std::vector<float>* edcOut) {
    std::vector<float> edc = decayCurve(x, n, 0.0);
    // Starts from the uncompensated curve with T30 and falls back to T20.
    DecayFit fit = fitDecay(edc, sampleRate, -5.0, -35.0);
    if (!fit.valid) fit = fitDecay(edc, sampleRate, -5.0, -25.0);
    for (int pass = 0; pass < 2 && fit.valid; ++pass) {
        // Energy after the end of a signal still decaying at the fitted rate: p(T) * tau,
        // tau = 10 / (ln 10 * |slope|) seconds for the power's e-folding time.
        const double tauSamples = 10.0 / (std::log(10.0) * -fit.slope) * sampleRate;
        // Power per sample times a length in samples gives the same units as the sums of squares
        // in decayCurve.
        const double tail = finalPower(x, n, sampleRate, fit.slope) * tauSamples;
        edc = decayCurve(x, n, tail);
        DecayFit next = fitDecay(edc, sampleRate, -5.0, -35.0);
        if (!next.valid) next = fitDecay(edc, sampleRate, -5.0, -25.0);
        // When the compensated curve no longer fits, the previous fit is kept.
        if (!next.valid) break;
        fit = next;
    }
    // The compensated curve levels off at the estimated remainder: demand 5 dB of real data
    // beyond the end of the evaluation range.
    const double floor = curveFloor(edc);
    // toDb holds the exact constants assigned above, so comparing with == is exact. If the curve
    // never gets below -40 dB, T30 is replaced by a fresh T20 fit, which may itself come out
    // invalid.
    if (fit.valid && fit.toDb == -35.0 && floor > -40.0) {
        fit = fitDecay(edc, sampleRate, -5.0, -25.0);
        if (fit.valid) fit.method = "T20";
    }
    // This covers both a T20 from the fallbacks and one from the refit just above. Below -30 dB
    // means 5 dB of data beyond -25 dB.
    if (fit.valid && fit.toDb == -25.0) {
        fit.method = "T20";
        if (floor > -30.0) fit.valid = false;
    }
    if (edcOut) *edcOut = std::move(edc);
    return fit;
}

namespace {

// Mean energies in dB of consecutive windows of `window` samples from `start` on.
std::vector<double> envelopeDb(const float* x, size_t start, size_t n, size_t window) {
    std::vector<double> levels;
    // Only whole windows are counted; a partial window at the end is dropped.
    for (size_t i = start; i + window <= n; i += window) {
        double sum = 0.0;
        for (size_t k = 0; k < window; ++k)
            sum += double(x[i + k]) * double(x[i + k]);
        // The 1e-300 keeps log10 finite, so silent windows read about -3000 dB.
        levels.push_back(10.0 * std::log10(sum / double(window) + 1e-300));
    }
    return levels;
}

} // namespace

double tailLevelDb(const float* x, size_t n, double sampleRate, double seconds) {
    const size_t window = std::max<size_t>(1, size_t(seconds * sampleRate));
    if (n < window) return 0.0;
    // Starting at n % window makes the last window end exactly at n. Example: n = 10 and window =
    // 4 give the windows [2, 6) and [6, 10).
    const std::vector<double> levels = envelopeDb(x, n % window, n, window);
    const double loudest = *std::max_element(levels.begin(), levels.end());
    // Every window is near the -3000 dB of silence, so the signal is treated as silent.
    if (loudest < -290.0) return 0.0;
    // The result is at or below 0 because it is taken against the maximum.
    return levels.back() - loudest;
}

DecayFit measureEnvelopeDecay(const float* x, size_t n, double sampleRate) {
    DecayFit fit;
    fit.method = "envelope";
    fit.fromDb = fit.toDb = 0.0;
    const long first = firstArrival(x, n);
    if (first < 0) return fit;
    const size_t window = std::max<size_t>(1, size_t(0.05 * sampleRate));
    // Window indices count from the first arrival, not from x[0].
    const std::vector<double> levels = envelopeDb(x, size_t(first), n, window);
    if (levels.size() < 4) return fit;
    const auto loudestAt = std::max_element(levels.begin(), levels.end());
    const size_t loudest = size_t(loudestAt - levels.begin());
    // Windows per second, e.g. 20 for 50 ms windows.
    const size_t perSecond = std::max<size_t>(1, size_t(sampleRate) / window);
    size_t fiveDown = loudest;
    // Finds the first window 5 dB under the loudest, searching at most 3 s past it.
    while (fiveDown < levels.size() && fiveDown < loudest + 3 * perSecond &&
           levels[fiveDown] > *loudestAt - 5.0)
        ++fiveDown;
    // Example with 20 windows per second: the loudest at 2 and the 5 dB drop at 10 give a start of
    // max(22, 10) = 22. If there is no 5 dB drop within 60 windows, the start is 62.
    const size_t start = std::max(loudest + perSecond, fiveDown);
    // Up to where the response has ended inside the recording.
    size_t end = start;
    // Silent windows (about -3000 dB) and anything 150 dB under the loudest end the range.
    while (end < levels.size() && levels[end] >= *loudestAt - 150.0)
        ++end;
    if (end < start + 4) return fit;
    const double count = double(end - start);
    double tMean = 0.0, yMean = 0.0;
    for (size_t i = start; i < end; ++i) {
        tMean += double(i) * double(window) / sampleRate;
        yMean += levels[i];
    }
    tMean /= count;
    yMean /= count;
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = start; i < end; ++i) {
        const double dt = double(i) * double(window) / sampleRate - tMean;
        sxy += dt * (levels[i] - yMean);
        sxx += dt * dt;
    }
    // The test also rejects a NaN ratio.
    if (sxx <= 0.0 || !(sxy / sxx < 0.0)) return fit;
    fit.slope = sxy / sxx;
    // The envelope's time 0 is the first arrival; the line is reported against x's start.
    fit.intercept = yMean - fit.slope * (tMean + double(first) / sampleRate);
    fit.rt60 = -60.0 / fit.slope;
    fit.valid = true;
    return fit;
}

DecayFit measureLongDecay(const float* x, size_t n, double sampleRate) {
    const DecayFit fit = measureDecay(x, n, sampleRate, nullptr);
    return fit.valid ? fit : measureEnvelopeDecay(x, n, sampleRate);
}

long firstArrival(const float* x, size_t n, double thresholdDb) {
    float peak = 0.0f;
    for (size_t i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    if (peak <= 0.0f) return -1;
    // Example: -60 dB sets the threshold at peak * 0.001. The returned index counts from x, not
    // from the peak.
    const double threshold = double(peak) * std::pow(10.0, thresholdDb / 20.0);
    for (size_t i = 0; i < n; ++i)
        if (std::fabs(x[i]) >= threshold) return long(i);
    return -1;
}

bool octaveBand(const float* x, size_t n, double sampleRate, double centreHz,
                std::vector<float>& out) {
    // Edges half an octave either side of the centre, e.g. 707 Hz and 1414 Hz for 1 kHz.
    const double low = centreHz / std::sqrt(2.0);
    const double high = centreHz * std::sqrt(2.0);
    // The 8 kHz band's upper edge is 11314 Hz, so it needs a sample rate above 22627 Hz.
    if (high >= 0.5 * sampleRate) return false;
    Biquad sections[6] = {
        highPass(sampleRate, low, kButterworthQ[0]), highPass(sampleRate, low, kButterworthQ[1]),
        highPass(sampleRate, low, kButterworthQ[2]), lowPass(sampleRate, high, kButterworthQ[0]),
        lowPass(sampleRate, high, kButterworthQ[1]), lowPass(sampleRate, high, kButterworthQ[2])};
    out.assign(n, 0.0f);
    // Running from the last sample to the first sends each section's ringing earlier in time.
    // out[i] keeps its own index, so the result stays in forward order.
    for (size_t i = n; i-- > 0;) {
        double v = x[i];
        for (Biquad& s : sections)
            v = s.run(v);
        out[i] = float(v);
    }
    return true;
}

Levels measureLevels(const float* x, size_t n) {
    Levels l;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        l.peak = std::max(l.peak, double(std::fabs(x[i])));
        sum += double(x[i]) * double(x[i]);
    }
    // Empty input gives zero RMS and zero peak.
    l.rms = n ? std::sqrt(sum / double(n)) : 0.0;
    return l;
}

double correlation(const float* a, const float* b, size_t n) {
    if (n == 0) return 0.0;
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(n);
    mb /= double(n);
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double da = a[i] - ma, db = b[i] - mb;
        sab += da * db;
        saa += da * da;
        sbb += db * db;
    }
    // A constant signal has no variance, so the correlation is reported as 0.
    if (saa <= 0.0 || sbb <= 0.0) return 0.0;
    return sab / std::sqrt(saa * sbb);
}

double echoDensity(const float* x, size_t n, double sampleRate, size_t from, size_t to,
                   double windowSec) {
    // Windows hold at least 2 samples and hop by a quarter window. Only windows wholly inside
    // [from, min(to, n)) count.
    const size_t window = std::max<size_t>(2, size_t(windowSec * sampleRate));
    const size_t hop = std::max<size_t>(1, window / 4);
    to = std::min(to, n);
    // About 0.3173: the share of Gaussian samples more than one standard deviation from zero.
    const double gaussianShare = std::erfc(1.0 / std::sqrt(2.0));
    double weighted = 0.0, total = 0.0;
    for (size_t start = from; start + window <= to; start += hop) {
        double energy = 0.0;
        for (size_t i = start; i < start + window; ++i)
            energy += double(x[i]) * double(x[i]);
        const double rms = std::sqrt(energy / double(window));
        size_t above = 0;
        for (size_t i = start; i < start + window; ++i)
            above += std::fabs(double(x[i])) > rms ? 1 : 0;
        // Each window's normalized density is weighted by its energy; the result divides by the
        // summed energy, giving an energy-weighted mean.
        weighted += energy * double(above) / double(window) / gaussianShare;
        total += energy;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

namespace {

// In-place radix-2 FFT of re + i im; the size is a power of two. Plain doubles rather than
// std::complex, whose checked multiplication is slow in unoptimized builds.
void fft(std::vector<double>& re, std::vector<double>& im) {
    const size_t n = re.size();
    // Bit-reversal permutation: j is i with its bits reversed, built by incrementing from the top
    // bit. Swapping only when i < j exchanges each pair once.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    // Butterfly stages on blocks of len, each applying the twiddle exp(-2 pi i k / len) to the
    // upper half.
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t half = len / 2;
        const double angle = -2.0 * M_PI / double(len);
        for (size_t k = 0; k < half; ++k) {
            const double wr = std::cos(angle * double(k)), wi = std::sin(angle * double(k));
            for (size_t i = k; i < n; i += len) {
                const size_t j = i + half;
                const double vr = re[j] * wr - im[j] * wi, vi = re[j] * wi + im[j] * wr;
                re[j] = re[i] - vr;
                im[j] = im[i] - vi;
                re[i] += vr;
                im[i] += vi;
            }
        }
    }
}

} // namespace

double spectralCentroid(const float* x, size_t n, double sampleRate) {
    // The smallest power of two not below n; n = 0 gives 1.
    size_t size = 1;
    while (size < n)
        size <<= 1;
    std::vector<double> re(size, 0.0), im(size, 0.0);
    for (size_t i = 0; i < n; ++i)
        re[i] = x[i];
    fft(re, im);
    double weighted = 0.0, total = 0.0;
    // Bins 0 to size/2 inclusive, bin k lying at k * fs / size Hz. Example: size 1024 at 48 kHz
    // spaces bins 46.875 Hz apart.
    for (size_t k = 0; k <= size / 2; ++k) {
        const double e = re[k] * re[k] + im[k] * im[k];
        weighted += e * double(k) * sampleRate / double(size);
        total += e;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

std::vector<Echo> discreteEchoes(const float* x, size_t n, double sampleRate, double rangeDb,
                                 double minSpacingSec) {
    // Frames are 1 ms, e.g. 48 samples at 48 kHz; a partial frame at the end is dropped.
    const size_t frame = std::max<size_t>(1, size_t(0.001 * sampleRate));
    std::vector<double> e(n / frame, 0.0);
    for (size_t f = 0; f < e.size(); ++f)
        for (size_t i = f * frame; i < (f + 1) * frame; ++i)
            e[f] += double(x[i]) * double(x[i]);
    std::vector<Echo> echoes;
    if (e.empty()) return echoes;
    const double loudest = *std::max_element(e.begin(), e.end());
    if (loudest <= 0.0) return echoes;
    // Quieter echoes than those reported still end the span of the one before them.
    const double threshold = loudest * std::pow(10.0, -(rangeDb + 40.0) / 10.0);
    // The spacing is in frames, e.g. 0.02 s at 48 kHz gives 960 / 48 = 20 frames.
    const size_t reach = std::max<size_t>(1, size_t(minSpacingSec * sampleRate) / frame);
    std::vector<size_t> at;
    for (size_t f = 0; f < e.size(); ++f) {
        if (e[f] < threshold) continue;
        bool peak = true; // the first of equal frames wins
        for (size_t g = f > reach ? f - reach : 0; peak && g <= std::min(e.size() - 1, f + reach);
             ++g)
            peak = g < f ? e[g] < e[f] : g == f || e[g] <= e[f];
        if (peak) at.push_back(f);
    }
    const auto core = [&](size_t f) {
        return e[f] + (f > 0 ? e[f - 1] : 0.0) + (f + 1 < e.size() ? e[f + 1] : 0.0);
    };
    double loudestCore = 0.0;
    for (size_t f : at)
        loudestCore = std::max(loudestCore, core(f));
    for (size_t k = 0; k < at.size(); ++k) {
        // The span stops before the next candidate's left neighbour, and the loop below starts
        // past this echo's right neighbour, so no core frame is counted as between.
        const size_t end = k + 1 < at.size() ? at[k + 1] - 1 : e.size();
        double between = 0.0;
        for (size_t g = at[k] + 2; g < end; ++g)
            between += e[g];
        Echo echo;
        echo.levelDb = 10.0 * std::log10(core(at[k]) / loudestCore);
        // Skipped echoes still limited the between span of the echo before them.
        if (echo.levelDb < -rangeDb) continue;
        echo.time = double(at[k] * frame) / sampleRate;
        echo.clarityDb =
            between > 0.0 ? std::min(99.0, 10.0 * std::log10(core(at[k]) / between)) : 99.0;
        echoes.push_back(echo);
    }
    return echoes;
}

double relativeDifference(const float* a, const float* b, size_t n) {
    double difference = 0.0, energy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        difference += d * d;
        // Both signals' energies go into the denominator, so equal signals give 0 and opposite
        // ones give 4 e / 2 e = 2.
        energy += double(a[i]) * double(a[i]) + double(b[i]) * double(b[i]);
    }
    return energy > 0.0 ? difference / energy : 0.0;
}

ResponseAnalysis analyzeResponse(const float* left, const float* right, size_t frames,
                                 double sampleRate, size_t decayStart, size_t onsetReference,
                                 double arrivalThresholdDb) {
    ResponseAnalysis a;
    a.sampleRate = sampleRate;
    a.frames = frames;
    a.decayStart = std::min(decayStart, frames);
    onsetReference = std::min(onsetReference, frames);
    const float* input[2] = {left, right};
    long earliestOnset = -1;
    std::vector<float> band;
    for (int c = 0; c < 2; ++c) {
        ChannelAnalysis& ch = a.channels[c];
        ch.levels = measureLevels(input[c], frames);
        const long onset =
            firstArrival(input[c] + onsetReference, frames - onsetReference, arrivalThresholdDb);
        if (onset >= 0) {
            ch.firstArrival = double(onset) / sampleRate;
            if (earliestOnset < 0 || onset < earliestOnset) earliestOnset = onset;
        }
        const float* seg = input[c] + a.decayStart;
        const size_t segLen = frames - a.decayStart;
        ch.decay = measureDecay(seg, segLen, sampleRate, &ch.edcDb);
        // The band buffer is reused for every band. Bands above Nyquist keep the default, invalid
        // DecayFit.
        for (int b = 0; b < kBandCount; ++b) {
            if (octaveBand(seg, segLen, sampleRate, kBandCentres[b], band))
                ch.bands[b] = measureDecay(band.data(), band.size(), sampleRate, nullptr);
        }
    }
    // The late tail: 80 ms after the first arrival (the usual early/late boundary), and never
    // before the input has stopped.
    size_t tail = a.decayStart;
    if (earliestOnset >= 0)
        tail = std::max(tail, onsetReference + size_t(earliestOnset) + size_t(0.08 * sampleRate));
    tail = std::min(tail, frames);
    a.tailStart = double(tail) / sampleRate;
    // When tail reaches frames the length is 0, and correlation returns 0.
    a.tailCorrelation = correlation(left + tail, right + tail, frames - tail);
    return a;
}

namespace {

std::string dbText(double linear, const char* unit) {
    char buf[32];
    if (linear <= 0.0)
        std::snprintf(buf, sizeof buf, "-inf %s", unit);
    else
        std::snprintf(buf, sizeof buf, "%.1f %s", toDb(linear), unit);
    return buf;
}

std::string decayText(const DecayFit& f) {
    char buf[32];
    if (!f.valid) return "n/a";
    if (f.rt60 < 0.001) return "< 0.001 s";
    // The number of decimals shrinks as RT60 grows. The '*' marks a T20 fit, matching the footnote
    // in formatReport.
    if (f.rt60 < 0.1)
        std::snprintf(buf, sizeof buf, "%.3f s%s", f.rt60, f.toDb == -25.0 ? "*" : "");
    else if (f.rt60 < 10.0)
        std::snprintf(buf, sizeof buf, "%.2f s%s", f.rt60, f.toDb == -25.0 ? "*" : "");
    else
        std::snprintf(buf, sizeof buf, "%.1f s%s", f.rt60, f.toDb == -25.0 ? "*" : "");
    return buf;
}

std::string msText(double seconds) {
    char buf[32];
    // Catches the -1 left in firstArrival when no arrival was found.
    if (seconds < 0.0) return "n/a";
    std::snprintf(buf, sizeof buf, "%.1f ms", seconds * 1000.0);
    return buf;
}

void row(std::string& out, const char* label, const std::string& l, const std::string& r) {
    char buf[128];
    // Fixed columns of 22, 12 and 12 characters; longer text is cut at the buffer's 128 bytes.
    std::snprintf(buf, sizeof buf, "  %-22s %12s %12s\n", label, l.c_str(), r.c_str());
    out += buf;
}

} // namespace

std::string formatReport(const ResponseAnalysis& a) {
    std::string out;
    const ChannelAnalysis& l = a.channels[0];
    const ChannelAnalysis& r = a.channels[1];
    row(out, "", "Left", "Right");
    row(out, "Peak", dbText(l.levels.peak, "dBFS"), dbText(r.levels.peak, "dBFS"));
    row(out, "RMS", dbText(l.levels.rms, "dBFS"), dbText(r.levels.rms, "dBFS"));
    row(out, "First arrival", msText(l.firstArrival), msText(r.firstArrival));
    row(out, "RT60 (T30)", decayText(l.decay), decayText(r.decay));
    out += "  RT60 per octave band:\n";
    for (int b = 0; b < kBandCount; ++b) {
        char label[32];
        if (kBandCentres[b] >= 1000.0)
            std::snprintf(label, sizeof label, "  %g kHz", kBandCentres[b] / 1000.0);
        else
            std::snprintf(label, sizeof label, "  %g Hz", kBandCentres[b]);
        row(out, label, decayText(l.bands[b]), decayText(r.bands[b]));
    }
    char buf[160];
    std::snprintf(buf, sizeof buf, "  %-22s %12.3f   (from %.0f ms on)\n", "Tail correlation L/R",
                  a.tailCorrelation, a.tailStart * 1000.0);
    out += buf;
    // The footnote is added if any broadband or band fit, in either channel, used the T20 range.
    bool t20 = l.decay.valid && l.decay.toDb == -25.0;
    t20 = t20 || (r.decay.valid && r.decay.toDb == -25.0);
    for (int b = 0; b < kBandCount; ++b)
        t20 = t20 || (l.bands[b].valid && l.bands[b].toDb == -25.0) ||
              (r.bands[b].valid && r.bands[b].toDb == -25.0);
    if (t20) out += "  * T20: the decay did not reach -40 dB before the end, fitted -5..-25 dB\n";
    return out;
}

} // namespace k27::analysis
