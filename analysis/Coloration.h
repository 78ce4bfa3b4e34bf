#pragma once

// How much a tail rings: the spread of its power spectrum about that
// spectrum's third-octave smoothing, as the 99th percentile less the median
// of their ratio in dB, over 100 Hz to 10 kHz of the tail from 200 to
// 800 ms. Every bin of Gaussian noise, decaying or not, is its smoothing
// times an exponential variable, which puts noise at 8.2 dB; a tail whose
// modes stand out scores more.

#include <optional>
#include <span>

namespace corvalen::analysis {

inline constexpr double kColorationFromSeconds = 0.2;
inline constexpr double kColorationToSeconds = 0.8;
// A tail that ends sooner is measured as far as it goes, down to this much of it.
inline constexpr double kColorationLeastSeconds = 0.1;

// From the first sample; none where the tail is too short.
std::optional<double> MeasureColoration(std::span<const float> samples, double sampleRate);

} // namespace corvalen::analysis
