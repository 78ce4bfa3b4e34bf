#pragma once

// The power spectrum of a stretch of samples, as the spectral measures read
// it: one FFT over the stretch padded with zeros to a power of two, no
// window, so that a flat response gives a flat spectrum and the bin at 0 Hz
// is exactly the samples' sum.

#include <cstddef>
#include <span>
#include <vector>

namespace corvalen::analysis {

struct PowerSpectrum {
    double binHz = 0.0;
    // |X(k)|^2 for k from 0 to half the transform's length.
    std::vector<double> power;

    // The bin nearest a frequency, clamped to the spectrum.
    std::size_t Bin(double hz) const;
};

PowerSpectrum MeasurePowerSpectrum(std::span<const float> samples, double sampleRate);

} // namespace corvalen::analysis
