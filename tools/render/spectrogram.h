// Short-time spectra of a signal for the response plot (Hann window, FFTW).
#pragma once

#include <cstddef>
#include <vector>

namespace k27::analysis {

struct Spectrogram {
    int columns = 0;
    int bins = 0; // fftSize / 2 + 1, bin k at k * sampleRate / fftSize
    int fftSize = 0;
    double sampleRate = 0.0;
    std::vector<float> db; // columns x bins, power in dB (10 log10 |X|^2 / window energy)
    float at(int column, int bin) const { return db[size_t(column) * size_t(bins) + size_t(bin)]; }
};

// `columns` spectra whose windows are centred at evenly spaced times across the signal.
Spectrogram computeSpectrogram(const float* x, size_t n, double sampleRate, int columns,
                               int fftSize = 2048);

} // namespace k27::analysis
