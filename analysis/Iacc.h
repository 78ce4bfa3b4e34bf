#pragma once

// The interaural cross-correlation coefficient of a stereo response: the
// largest magnitude of the normalized cross-correlation of left and right
// within a millisecond's lag either way, over the early part (the first
// 80 ms) and the late part (the rest). 1 for two identical channels (or one
// a short delay or the negative of the other), near 0 for independent ones.

#include <optional>
#include <span>

namespace corvalen::analysis {

inline constexpr double kIaccMaxLagSeconds = 0.001;
inline constexpr double kIaccEarlySeconds = 0.08;

struct Iacc {
    std::optional<double> early;
    std::optional<double> late;
    // The late part's correlation at no lag, with its sign: what a listener
    // hears as the width of the tail, where a delay between the sides reads
    // as decorrelation.
    std::optional<double> lateZeroLag;
};

// From the first sample; a part with no sound on one side gives none.
Iacc MeasureIacc(std::span<const float> left, std::span<const float> right, double sampleRate);

} // namespace corvalen::analysis
