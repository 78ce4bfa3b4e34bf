/*
 * Reads power spectra into two figures: the level at 0 Hz against the midband, and octave shares
 * of the energy. The octave side accumulates over calls to Add and turns into decibels in Levels.
 */
#include "analysis/ToneBalance.h"

#include "analysis/BandFilter.h"
#include "analysis/DecayAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvalen::analysis {

namespace {

double PowerBetween(const PowerSpectrum& spectrum, double lowHz, double highHz)
{
    double sum = 0.0;
    // The upper bin is left out, so bands meeting at an edge do not count it twice.
    for (std::size_t k = spectrum.Bin(lowHz); k < spectrum.Bin(highHz); ++k)
        sum += spectrum.power[k];
    return sum;
}

} // namespace

std::optional<double> DcUnderMidbandDb(const PowerSpectrum& spectrum)
{
    if (spectrum.power.empty())
        return std::nullopt;
    const std::size_t first = spectrum.Bin(100.0);
    const std::size_t last = spectrum.Bin(10000.0);
    // Too coarse or short a spectrum puts both limits in one bin.
    if (last <= first)
        return std::nullopt;
    double mean = 0.0;
    for (std::size_t k = first; k <= last; ++k)
        mean += spectrum.power[k];
    mean /= static_cast<double>(last + 1 - first);
    // Written negated so that NaN is refused too.
    if (!(mean > 0.0))
        return std::nullopt;
    const double dc = spectrum.power.front();
    // Also keeps a zero dc out of the division below; a dc of a hundredth of the mean gives 20 dB.
    if (!(dc > mean * std::pow(10.0, -kMostDcUnderMidbandDb / 10.0)))
        return kMostDcUnderMidbandDb;
    return 10.0 * std::log10(mean / dc);
}

void OctaveEnergy::Add(const PowerSpectrum& spectrum)
{
    if (spectrum.power.size() < 2)
        return;
    // Undoes the bin layout: 513 bins of 46.875 Hz give 48000.
    const double sampleRate = spectrum.binHz * 2.0 * static_cast<double>(spectrum.power.size() - 1);
    // The bands chosen first are kept, so spectra added together should share a sample rate.
    if (centres_.empty())
        for (const double centre : kOctaveCentres)
            if (BandFilter::Fits(centre, sampleRate))
                centres_.push_back(centre);
    energies_.resize(centres_.size(), 0.0);
    total_ += PowerBetween(spectrum, 0.0, sampleRate);
    for (std::size_t i = 0; i < centres_.size(); ++i)
        energies_[i] += PowerBetween(spectrum, centres_[i] / std::numbers::sqrt2, centres_[i] * std::numbers::sqrt2);
}

std::vector<BandLevel> OctaveEnergy::Levels() const
{
    std::vector<BandLevel> levels;
    if (!(total_ > 0.0))
        return levels;
    // The floor keeps an empty band's logarithm finite; half the energy reads about -3 dB.
    for (std::size_t i = 0; i < centres_.size(); ++i)
        levels.push_back({centres_[i], 10.0 * std::log10(std::max(energies_[i], 1e-300) / total_)});
    return levels;
}

} // namespace corvalen::analysis
