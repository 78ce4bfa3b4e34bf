/*
 * Divides each bin of a tail's power spectrum by the mean power of the bins around it, then
 * reduces those ratios to one spread in dB. Prefix sums supply the local means, so the cost per
 * bin does not grow with the width of the band. Too short a tail or too few usable bins gives
 * none.
 */
#include "analysis/Coloration.h"

#include "analysis/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvalen::analysis {

namespace {

constexpr double kLowestHz = 100.0;
constexpr double kHighestHz = 10000.0;

// The value below which a share p of the values lie (p from 0 to 1).
double Percentile(std::vector<double> values, double p)
{
    // An empty list would wrap size() - 1; the caller's least count rules that out. With 101
    // values, p = 0.99 picks index 99.
    const auto at = static_cast<std::size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

} // namespace

std::optional<double> MeasureColoration(std::span<const float> samples, double sampleRate)
{
    const auto from = static_cast<std::size_t>(std::lround(kColorationFromSeconds * sampleRate));
    const auto to = std::min(samples.size(), static_cast<std::size_t>(std::lround(kColorationToSeconds * sampleRate)));
    // A short input leaves `to` below `from`, so this test must precede the unsigned subtraction.
    // At 48 kHz, `from` is 9600 and 14400 samples are the least accepted.
    if (to <= from || static_cast<double>(to - from) < kColorationLeastSeconds * sampleRate)
        return std::nullopt;
    const PowerSpectrum spectrum = MeasurePowerSpectrum(samples.subspan(from, to - from), sampleRate);
    const std::vector<double>& power = spectrum.power;
    // running[k] sums the bins below k, so bins low to high total running[high + 1] -
    // running[low].
    std::vector<double> running(power.size() + 1, 0.0);
    for (std::size_t k = 0; k < power.size(); ++k)
        running[k + 1] = running[k] + power[k];

    const double sixth = std::pow(2.0, 1.0 / 6.0);
    const std::size_t first = spectrum.Bin(kLowestHz);
    const std::size_t last = spectrum.Bin(std::min(kHighestHz, 0.45 * sampleRate));
    std::vector<double> deviationsDb;
    for (std::size_t k = first; k <= last; ++k) {
        const double hz = static_cast<double>(k) * spectrum.binHz;
        const std::size_t low = spectrum.Bin(hz / sixth);
        const std::size_t high = spectrum.Bin(hz * sixth);
        const double smooth = (running[high + 1] - running[low]) / static_cast<double>(high + 1 - low);
        // A zero on either side has no finite ratio in dB.
        if (smooth > 0.0 && power[k] > 0.0)
            deviationsDb.push_back(10.0 * std::log10(power[k] / smooth));
    }
    if (deviationsDb.size() < 100)
        return std::nullopt;
    return Percentile(deviationsDb, 0.99) - Percentile(deviationsDb, 0.5);
}

} // namespace corvalen::analysis
