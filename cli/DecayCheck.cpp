#include "cli/DecayCheck.h"

#include "analysis/Audio.h"
#include "cli/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace corvalen::cli {

namespace {

constexpr double kWindowSeconds = 0.01;
// From the first sound within 20 dB of the peak to the peak itself: a
// response's direct sound or its densest reflections come that soon.
constexpr double kLatestPeakSeconds = 0.5;
// The span after the peak is judged in tenths, each long enough that
// early reflections arriving after a quiet gap do not count as a rise.
constexpr int kSegments = 10;
constexpr double kRiseDb = 10.0;
constexpr double kLeastFallDb = 10.0;

double PowerDb(double power)
{
    return 10.0 * std::log10(std::max(power, 1e-300));
}

// Mean power over all channels per window, up to the last sound.
std::vector<double> WindowPowers(const analysis::Audio& audio, std::size_t window)
{
    const std::size_t end = audio.SoundingFrames();
    std::vector<double> powers;
    for (std::size_t start = 0; start < end; start += window) {
        const std::size_t stop = std::min(end, start + window);
        double sum = 0.0;
        for (const auto& channel : audio.channels)
            for (std::size_t n = start; n < stop; ++n)
                sum += static_cast<double>(channel[n]) * channel[n];
        powers.push_back(sum / static_cast<double>((stop - start) * audio.channels.size()));
    }
    return powers;
}

} // namespace

std::optional<std::string> WhyNotADecay(const analysis::Audio& audio)
{
    const auto window = static_cast<std::size_t>(std::max(1.0, std::round(kWindowSeconds * audio.sampleRate)));
    const double windowSeconds = static_cast<double>(window) / audio.sampleRate;
    const std::vector<double> powers = WindowPowers(audio, window);
    if (powers.empty())
        return "it is silent";
    const std::size_t top = std::max_element(powers.begin(), powers.end()) - powers.begin();
    const double topDb = PowerDb(powers[top]);
    const std::size_t onset = std::find_if(powers.begin(), powers.end(), [&](double p) { return PowerDb(p) >= topDb - 20.0; }) - powers.begin();
    const double rise = static_cast<double>(top - onset) * windowSeconds;
    if (rise > kLatestPeakSeconds)
        return Format("its loudest moment comes %.1f s after the sound starts, where a response peaks at once and then decays", rise);

    const std::size_t span = powers.size() - top;
    if (span < static_cast<std::size_t>(kSegments))
        return Format("it lasts only %.0f ms after its peak", 1e3 * static_cast<double>(span) * windowSeconds);
    std::vector<double> levels;
    for (int k = 0; k < kSegments; ++k) {
        const std::size_t first = top + span * k / kSegments;
        const std::size_t last = top + span * (k + 1) / kSegments;
        double sum = 0.0;
        for (std::size_t i = first; i < last; ++i)
            sum += powers[i];
        levels.push_back(PowerDb(sum / static_cast<double>(last - first)));
    }
    double quietest = levels.front();
    for (int k = 1; k < kSegments; ++k) {
        if (levels[k] > quietest + kRiseDb)
            return Format("its level rises again by %.0f dB %.1f s after its peak, where a response only decays", levels[k] - quietest,
                          static_cast<double>(span * k / kSegments) * windowSeconds);
        quietest = std::min(quietest, levels[k]);
    }
    const double fall = topDb - levels.back();
    if (fall < kLeastFallDb)
        return Format("its level falls only %.1f dB from its peak to its end", fall);
    return std::nullopt;
}

} // namespace corvalen::cli
