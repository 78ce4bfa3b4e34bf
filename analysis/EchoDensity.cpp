/*
 * Slides a window along the samples and turns the share of them that exceed the window's own RMS
 * into a density curve, noting when it first reaches two thresholds. Step and window are stored
 * with the curve, and lookups by time depend on them.
 */
#include "analysis/EchoDensity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvalen::analysis {

namespace {

// The share of a Gaussian's samples beyond one standard deviation.
const double kGaussianOutside = std::erfc(1.0 / std::numbers::sqrt2);

} // namespace

// Inverts CentreSeconds: with a 1 ms step and a 20 ms window, 13.7 ms gives 3.7, which rounds to
// point 4, centred at 14 ms.
std::optional<double> EchoDensity::At(double seconds) const
{
    if (curve.empty() || !(step > 0.0))
        return std::nullopt;
    const double index = std::round((seconds - window / 2.0) / step);
    if (index < 0.0 || index >= static_cast<double>(curve.size()))
        return std::nullopt;
    return curve[static_cast<std::size_t>(index)];
}

EchoDensity MeasureEchoDensity(std::span<const float> samples, double sampleRate)
{
    // Both lengths are whole samples, at least one so that the loop advances. At 44.1 kHz the hop
    // is 44 samples, so the stored step is 0.998 ms, not 1 ms.
    const auto window = static_cast<std::size_t>(std::max(1.0, std::round(kEchoDensityWindowSeconds * sampleRate)));
    const auto hop = static_cast<std::size_t>(std::max(1.0, std::round(kEchoDensityStepSeconds * sampleRate)));
    EchoDensity density;
    density.step = static_cast<double>(hop) / sampleRate;
    density.window = static_cast<double>(window) / sampleRate;
    for (std::size_t start = 0; start + window <= samples.size(); start += hop) {
        const std::span<const float> part = samples.subspan(start, window);
        double energy = 0.0;
        for (const float x : part)
            energy += static_cast<double>(x) * x;
        const double deviation = std::sqrt(energy / static_cast<double>(window));
        // A silent window holds no echo at all, not an undefined share.
        const auto outside = energy > 0.0 ? std::count_if(part.begin(), part.end(), [&](float x) { return std::fabs(x) > deviation; }) : 0;
        const double value = static_cast<double>(outside) / static_cast<double>(window) / kGaussianOutside;
        // Taken before the push, while the curve's size is still this point's index.
        const double centre = density.CentreSeconds(density.curve.size());
        // Only the first crossing is kept, even if the curve dips again later.
        if (!density.reaches09 && value >= 0.9)
            density.reaches09 = centre;
        if (!density.reaches10 && value >= 1.0)
            density.reaches10 = centre;
        density.curve.push_back(static_cast<float>(value));
    }
    return density;
}

} // namespace corvalen::analysis
