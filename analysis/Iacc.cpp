#include "analysis/Iacc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace corvalen::analysis {

namespace {

// Left over [first, last) against right shifted by lag, the right read
// wherever it lies in the response.
double CrossSum(std::span<const float> left, std::span<const float> right, std::size_t first, std::size_t last, std::ptrdiff_t lag)
{
    double sum = 0.0;
    const auto size = static_cast<std::ptrdiff_t>(right.size());
    for (auto t = static_cast<std::ptrdiff_t>(first); t < static_cast<std::ptrdiff_t>(last); ++t) {
        const std::ptrdiff_t r = t + lag;
        if (r >= 0 && r < size)
            sum += static_cast<double>(left[static_cast<std::size_t>(t)]) * right[static_cast<std::size_t>(r)];
    }
    return sum;
}

double Energy(std::span<const float> samples, std::size_t first, std::size_t last)
{
    double sum = 0.0;
    for (std::size_t t = first; t < last; ++t)
        sum += static_cast<double>(samples[t]) * samples[t];
    return sum;
}

struct Part {
    std::optional<double> largest;
    std::optional<double> zeroLag;
};

Part Correlate(std::span<const float> left, std::span<const float> right, std::size_t first, std::size_t last, std::ptrdiff_t maxLag)
{
    const double scale = std::sqrt(Energy(left, first, last) * Energy(right, first, last));
    if (!(scale > 0.0))
        return {};
    Part part;
    double largest = 0.0;
    for (std::ptrdiff_t lag = -maxLag; lag <= maxLag; ++lag) {
        const double value = CrossSum(left, right, first, last, lag) / scale;
        largest = std::max(largest, std::fabs(value));
        if (lag == 0)
            part.zeroLag = value;
    }
    // The right side, read a lag past the part's edges, can bring in more
    // energy than the part holds: the coefficient stays a magnitude of at most 1.
    part.largest = std::min(largest, 1.0);
    return part;
}

} // namespace

Iacc MeasureIacc(std::span<const float> left, std::span<const float> right, double sampleRate)
{
    const std::size_t frames = std::min(left.size(), right.size());
    const auto maxLag = static_cast<std::ptrdiff_t>(std::lround(kIaccMaxLagSeconds * sampleRate));
    const std::size_t split = std::min(frames, static_cast<std::size_t>(std::lround(kIaccEarlySeconds * sampleRate)));
    Iacc iacc;
    iacc.early = Correlate(left, right, 0, split, maxLag).largest;
    const Part late = Correlate(left, right, split, frames, maxLag);
    iacc.late = late.largest;
    iacc.lateZeroLag = late.zeroLag;
    return iacc;
}

} // namespace corvalen::analysis
