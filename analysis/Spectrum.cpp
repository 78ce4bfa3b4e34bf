/*
 * Computes a power spectrum: samples are copied into a zero-padded complex buffer, transformed in
 * place, and reduced to squared magnitudes. Readers then turn frequencies into indices with Bin.
 */
#include "analysis/Spectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <numbers>

namespace corvalen::analysis {

namespace {

using Complex = std::complex<double>;

// Radix-2, in place, decimation in time.
void Transform(std::vector<Complex>& x)
{
    // Must be a power of two, which the caller ensures with bit_ceil.
    const std::size_t n = x.size();
    // j is i with its bits reversed, counted up by carrying from the top bit down: for n = 8 it
    // runs 4, 2, 6. Swapping when i < j moves each pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::size_t half = length / 2;
        // Twiddles computed directly, not by repeated multiplication, so that
        // a long transform does not drift.
        std::vector<Complex> twiddle(half);
        for (std::size_t k = 0; k < half; ++k)
            twiddle[k] = std::polar(1.0, angle * static_cast<double>(k));
        for (std::size_t start = 0; start < n; start += length)
            for (std::size_t k = 0; k < half; ++k) {
                const Complex odd = x[start + k + half] * twiddle[k];
                // The difference goes first, since the next line overwrites x[start + k].
                x[start + k + half] = x[start + k] - odd;
                x[start + k] += odd;
            }
    }
}

} // namespace

std::size_t PowerSpectrum::Bin(double hz) const
{
    if (power.empty() || binHz <= 0.0)
        return 0;
    // Clamped while still a double, as casting a negative or huge value would be undefined.
    const double bin = std::round(hz / binHz);
    return static_cast<std::size_t>(std::clamp(bin, 0.0, static_cast<double>(power.size() - 1)));
}

PowerSpectrum MeasurePowerSpectrum(std::span<const float> samples, double sampleRate)
{
    // At least two, so even empty input gives two bins.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(samples.size(), 2));
    std::vector<Complex> x(size);
    std::copy(samples.begin(), samples.end(), x.begin());
    Transform(x);
    PowerSpectrum spectrum;
    spectrum.binHz = sampleRate / static_cast<double>(size);
    // Real input mirrors its upper half: 1000 samples at 48 kHz give size 1024, 513 bins of 46.875
    // Hz.
    spectrum.power.resize(size / 2 + 1);
    for (std::size_t k = 0; k < spectrum.power.size(); ++k)
        spectrum.power[k] = std::norm(x[k]);
    return spectrum;
}

} // namespace corvalen::analysis
