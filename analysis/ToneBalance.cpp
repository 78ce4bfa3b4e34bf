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
    if (last <= first)
        return std::nullopt;
    double mean = 0.0;
    for (std::size_t k = first; k <= last; ++k)
        mean += spectrum.power[k];
    mean /= static_cast<double>(last + 1 - first);
    if (!(mean > 0.0))
        return std::nullopt;
    const double dc = spectrum.power.front();
    if (!(dc > mean * std::pow(10.0, -kMostDcUnderMidbandDb / 10.0)))
        return kMostDcUnderMidbandDb;
    return 10.0 * std::log10(mean / dc);
}

std::vector<BandLevel> OctaveLevels(const std::vector<PowerSpectrum>& spectra)
{
    std::vector<BandLevel> levels;
    if (spectra.empty() || spectra.front().power.empty())
        return levels;
    const double sampleRate = spectra.front().binHz * 2.0 * static_cast<double>(spectra.front().power.size() - 1);
    double total = 0.0;
    for (const PowerSpectrum& spectrum : spectra)
        total += PowerBetween(spectrum, 0.0, sampleRate);
    if (!(total > 0.0))
        return levels;
    for (const double centre : kOctaveCentres) {
        if (!BandFilter::Fits(centre, sampleRate))
            continue;
        double band = 0.0;
        for (const PowerSpectrum& spectrum : spectra)
            band += PowerBetween(spectrum, centre / std::numbers::sqrt2, centre * std::numbers::sqrt2);
        levels.push_back({centre, 10.0 * std::log10(std::max(band, 1e-300) / total)});
    }
    return levels;
}

} // namespace corvalen::analysis
