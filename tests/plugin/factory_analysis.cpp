#include "factory_analysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace k27 {
namespace {

// Least-squares slope of y over x, in y units per x unit.
double fitSlope(const std::vector<double>& x, const std::vector<double>& y) {
    const size_t n = x.size();
    if (n < 2) return 0.0;
    double mx = 0.0, my = 0.0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= double(n);
    my /= double(n);
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxx > 0.0 ? sxy / sxx : 0.0;
}

// Windowed mean energies in dB, one value per `window` samples from `start`.
std::vector<double> envelopeDb(const float* samples, size_t start, size_t count, size_t window) {
    std::vector<double> levels;
    for (size_t i = start; i + window <= count; i += window) {
        double sum = 0.0;
        for (size_t k = 0; k < window; ++k)
            sum += double(samples[i + k]) * double(samples[i + k]);
        levels.push_back(10.0 * std::log10(sum / double(window) + 1e-300));
    }
    return levels;
}

} // namespace

double tailLevelDb(const float* samples, size_t count, double sampleRate, double seconds) {
    const size_t window = std::max<size_t>(1, size_t(seconds * sampleRate));
    if (count < window) return 0.0;
    std::vector<double> levels = envelopeDb(samples, count % window, count, window);
    if (levels.empty()) return 0.0;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    if (loudest < -290.0) return 0.0;
    return levels.back() - loudest;
}

DecayAnalysis analyseImpulseResponse(const float* samples, size_t count, double sampleRate) {
    DecayAnalysis result;
    double peak = 0.0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, double(std::fabs(samples[i])));
    if (peak == 0.0 || !std::isfinite(peak)) return result;

    // A rendered response has no noise floor, so a low threshold finds the true first arrival
    // even where the early and late paths' first samples partly cancel.
    const double threshold = peak * 0.001; // -60 dB
    size_t first = 0;
    while (first < count && std::fabs(samples[first]) < threshold)
        ++first;
    result.firstArrivalSeconds = double(first) / sampleRate;

    // Schroeder: energy still to come from each sample on, relative to the total.
    std::vector<double> remaining(count - first + 1, 0.0);
    for (size_t i = count; i-- > first;)
        remaining[i - first] = remaining[i - first + 1] + double(samples[i]) * double(samples[i]);
    const double total = remaining[0];

    auto fitEdc = [&](double topDb, double bottomDb, double& rt60) {
        std::vector<double> t, level;
        size_t lastAbove = 0;
        for (size_t i = 0; i + 1 < remaining.size(); ++i) {
            const double db = 10.0 * std::log10(remaining[i] / total + 1e-300);
            if (db > topDb) {
                lastAbove = i;
                continue;
            }
            if (db < bottomDb) {
                // A response that falls through the whole range within a few samples (a bare
                // delay, a decay of milliseconds) has no line to fit: its span bounds it.
                if (t.size() < 8) {
                    const double span = double(i - lastAbove) / sampleRate;
                    rt60 = span * 60.0 / (topDb - bottomDb);
                    return true;
                }
                break;
            }
            t.push_back(double(i) / sampleRate);
            level.push_back(db);
        }
        const double slope = fitSlope(t, level);
        if (t.size() < 8 || slope >= 0.0) return false;
        rt60 = -60.0 / slope;
        return true;
    };

    // The backward integral is only trustworthy where the render ran on well past the fitted
    // range: truncation bends the end of the curve down and shortens the estimate.
    // Windows of 0.5 s so that the gap between two discrete echoes does not pass for silence.
    const double tail = tailLevelDb(samples, count, sampleRate, 0.5);
    if (tail <= -50.0 && fitEdc(-5.0, -35.0, result.rt60Seconds)) {
        result.method = DecayMethod::T30;
        return result;
    }
    if (tail <= -40.0 && fitEdc(-5.0, -25.0, result.rt60Seconds)) {
        result.method = DecayMethod::T20;
        return result;
    }

    // Tail much longer than the render: fit the envelope of 50 ms windows.
    const size_t window = std::max<size_t>(1, size_t(0.05 * sampleRate));
    std::vector<double> levels = envelopeDb(samples, first, count, window);
    if (levels.size() < 4) return result;
    const auto loudestAt = std::max_element(levels.begin(), levels.end());
    const size_t loudestIndex = size_t(loudestAt - levels.begin());
    const size_t perSecond = size_t(sampleRate) / window;
    // From where the early, faster-decaying part has gone: at least 1 s after the loudest
    // window and 5 dB under it (or 3 s after it, for tails that fall slower than that).
    size_t fiveDown = loudestIndex;
    while (fiveDown < levels.size() && fiveDown < loudestIndex + 3 * perSecond &&
           levels[fiveDown] > *loudestAt - 5.0)
        ++fiveDown;
    const size_t start = std::max(loudestIndex + perSecond, fiveDown);
    if (start + 4 > levels.size()) return result;
    std::vector<double> t, level;
    for (size_t i = start; i < levels.size(); ++i) {
        if (levels[i] < *loudestAt - 150.0) break; // the response has ended inside the render
        t.push_back(double(i) * double(window) / sampleRate);
        level.push_back(levels[i]);
    }
    const double slope = fitSlope(t, level);
    if (t.size() >= 4 && slope < 0.0) {
        result.rt60Seconds = -60.0 / slope;
        result.method = DecayMethod::Envelope;
    }
    return result;
}

const char* decayMethodName(DecayMethod method) {
    switch (method) {
    case DecayMethod::T30:
        return "T30";
    case DecayMethod::T20:
        return "T20";
    case DecayMethod::Envelope:
        return "envelope";
    case DecayMethod::None:
        break;
    }
    return "none";
}

} // namespace k27
