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
    // The frames whose shifted partner lies inside the right side, found
    // once, so that the loop is a plain product a compiler can widen.
    const auto size = static_cast<std::ptrdiff_t>(right.size());
    const std::ptrdiff_t from = std::max(static_cast<std::ptrdiff_t>(first), -lag);
    const std::ptrdiff_t to = std::min(static_cast<std::ptrdiff_t>(last), size - lag);
    // Four sums side by side: a long response's late part is millions of
    // frames for each of a hundred lags, and one sum waits on each add.
    double sums[4] = {};
    std::ptrdiff_t t = from;
    for (; t + 4 <= to; t += 4)
        for (int k = 0; k < 4; ++k)
            sums[k] += static_cast<double>(left[static_cast<std::size_t>(t + k)]) * right[static_cast<std::size_t>(t + k + lag)];
    for (; t < to; ++t)
        sums[0] += static_cast<double>(left[static_cast<std::size_t>(t)]) * right[static_cast<std::size_t>(t + lag)];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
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
