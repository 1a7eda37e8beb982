/*
 * Computes short-time power spectra of a mono float signal with FFTW real-to-complex transforms.
 * Each of `columns` windows is centred at evenly spaced times, zero-padded past the signal's
 * edges, multiplied by a Hann window and transformed. Each bin's power is then divided by the
 * window energy and stored in dB, with -200 as the floor.
 */
#include "tools/render/spectrogram.h"

#include <cmath>
#include <fftw3.h>

namespace k27::analysis {

Spectrogram computeSpectrogram(const float* x, size_t n, double sampleRate, int columns,
                               int fftSize) {
    Spectrogram s;
    s.columns = columns;
    s.fftSize = fftSize;
    s.bins = fftSize / 2 + 1;
    s.sampleRate = sampleRate;
    s.db.assign(size_t(columns) * size_t(s.bins), -200.0f);
    // An empty signal or a non-positive column count returns the grid at the floor without
    // touching FFTW.
    if (n == 0 || columns <= 0) return s;

    float* in = fftwf_alloc_real(size_t(fftSize));
    fftwf_complex* out = fftwf_alloc_complex(size_t(s.bins));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(fftSize, in, out, FFTW_ESTIMATE);
    std::vector<float> window(static_cast<size_t>(fftSize));
    double energy = 0.0;
    for (int i = 0; i < fftSize; ++i) {
        // The window is sampled at half-sample offsets, so it never reaches exactly zero at its
        // ends. energy is the sum of its squares, the divisor applied to every bin's power below.
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / fftSize));
        energy += double(window[size_t(i)]) * window[size_t(i)];
    }
    for (int c = 0; c < columns; ++c) {
        // With n = 1000 and 4 columns, the centres are 125, 375, 625 and 875.
        const long centre = long((c + 0.5) * double(n) / columns);
        const long first = centre - fftSize / 2;
        for (int i = 0; i < fftSize; ++i) {
            const long j = first + i;
            in[i] = j >= 0 && size_t(j) < n ? x[j] * window[size_t(i)] : 0.0f;
        }
        fftwf_execute(plan);
        for (int k = 0; k < s.bins; ++k) {
            const double p =
                (double(out[k][0]) * out[k][0] + double(out[k][1]) * out[k][1]) / energy;
            // Powers at or below 1e-20 (-200 dB) are set to the floor, which also avoids taking
            // the log of zero.
            s.db[size_t(c) * size_t(s.bins) + size_t(k)] =
                p > 1e-20 ? float(10.0 * std::log10(p)) : -200.0f;
        }
    }
    // The plan is destroyed before the buffers it was made for are freed.
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    return s;
}

} // namespace k27::analysis
