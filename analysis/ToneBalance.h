#pragma once

// The balance of a response's whole spectrum: how far its response at 0 Hz
// (the samples' sum) lies under its mean from 100 Hz to 10 kHz, and its
// energy by octave band against the whole. A response that passes no DC
// scores high; one whose taps all share a sign, low.

#include "analysis/Spectrum.h"

#include <optional>
#include <vector>

namespace corvalen::analysis {

struct BandLevel {
    double centreHz = 0.0;
    double levelDb = 0.0; // the band's share of the energy, in dB
};

// Past this the response at 0 Hz is taken for none at all.
inline constexpr double kMostDcUnderMidbandDb = 200.0;

std::optional<double> DcUnderMidbandDb(const PowerSpectrum& spectrum);

// The energy of the octave bands that fit below Nyquist, their edges a half
// octave either side of the centre, against the whole: summed over every
// spectrum added, so that both sides of a stereo response are one sound, and
// each spectrum let go once added (a long response's is hundreds of MB).
class OctaveEnergy {
public:
    void Add(const PowerSpectrum& spectrum);
    std::vector<BandLevel> Levels() const;

private:
    std::vector<double> centres_;
    std::vector<double> energies_;
    double total_ = 0.0;
};

} // namespace corvalen::analysis
