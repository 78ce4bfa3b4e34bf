#pragma once

// Octave-band filter for decay analysis: a sixth-order Butterworth band-pass
// (third-order prototype), band edges a half octave either side of the
// centre, made digital by the bilinear transform with both edges prewarped
// so the band is where the name says at any sample rate.

#include <array>
#include <span>

namespace corvalen::analysis {

class BandFilter {
public:
    BandFilter(double centreHz, double sampleRate);

    // The upper edge must stay clear of Nyquist for the prewarp to hold.
    static bool Fits(double centreHz, double sampleRate);

    // Filters in place, from rest; state is not kept between calls.
    void Apply(std::span<double> signal) const;

    // Magnitude response at one frequency, for the tests.
    double Gain(double hz) const;

private:
    struct Section {
        double a1, a2, gain;
    };
    std::array<Section, 3> sections_{};
    double sampleRate_;
};

} // namespace corvalen::analysis
