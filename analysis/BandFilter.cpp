#include "analysis/BandFilter.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace corvalen::analysis {

namespace {

using Complex = std::complex<double>;

constexpr int kOrder = 3;

double Prewarp(double hz, double sampleRate)
{
    return 2.0 * sampleRate * std::tan(std::numbers::pi * hz / sampleRate);
}

Complex Bilinear(Complex s, double sampleRate)
{
    return (2.0 * sampleRate + s) / (2.0 * sampleRate - s);
}

// |1 - z^-2| / |1 + a1 z^-1 + a2 z^-2| on the unit circle.
double SectionMagnitude(double a1, double a2, double omega)
{
    const Complex zi = std::polar(1.0, -omega);
    return std::abs(1.0 - zi * zi) / std::abs(1.0 + a1 * zi + a2 * zi * zi);
}

} // namespace

bool BandFilter::Fits(double centreHz, double sampleRate)
{
    return centreHz * std::numbers::sqrt2 < 0.45 * sampleRate;
}

BandFilter::BandFilter(double centreHz, double sampleRate)
    : sampleRate_(sampleRate)
{
    if (!Fits(centreHz, sampleRate))
        throw std::invalid_argument("octave band above the sample rate's reach");
    const double lower = Prewarp(centreHz / std::numbers::sqrt2, sampleRate);
    const double upper = Prewarp(centreHz * std::numbers::sqrt2, sampleRate);
    const double centre = std::sqrt(lower * upper);
    const double width = upper - lower;
    // The analog centre maps back to this digital frequency, where the
    // band-pass has unity gain.
    const double omegaCentre = 2.0 * std::atan(centre / (2.0 * sampleRate));

    int n = 0;
    for (int k = 0; k < kOrder; ++k) {
        const Complex prototype = std::polar(1.0, std::numbers::pi * (2 * k + kOrder + 1) / (2.0 * kOrder));
        const Complex pb = prototype * width;
        const Complex root = std::sqrt(pb * pb - 4.0 * centre * centre);
        // Each prototype pole gives two band-pass poles; the upper half plane
        // holds one of each conjugate pair, and each pair is a section.
        for (const Complex s : {(pb + root) / 2.0, (pb - root) / 2.0}) {
            if (s.imag() <= 0.0)
                continue;
            const Complex z = Bilinear(s, sampleRate);
            Section& section = sections_.at(n++);
            section.a1 = -2.0 * z.real();
            section.a2 = std::norm(z);
            section.gain = 1.0 / SectionMagnitude(section.a1, section.a2, omegaCentre);
        }
    }
    if (n != kOrder)
        throw std::logic_error("band-pass poles did not pair up");
}

void BandFilter::Apply(std::span<double> signal) const
{
    for (const Section& s : sections_) {
        // Transposed direct form II with b = gain * (1, 0, -1).
        double z1 = 0.0;
        double z2 = 0.0;
        for (double& x : signal) {
            const double in = x * s.gain;
            const double y = in + z1;
            z1 = z2 - s.a1 * y;
            z2 = -in - s.a2 * y;
            x = y;
        }
    }
}

double BandFilter::Gain(double hz) const
{
    const double omega = 2.0 * std::numbers::pi * hz / sampleRate_;
    double gain = 1.0;
    for (const Section& s : sections_)
        gain *= s.gain * SectionMagnitude(s.a1, s.a2, omega);
    return gain;
}

} // namespace corvalen::analysis
