#pragma once

// The normalized echo density of Abel and Huang: in a window sliding along
// the response, the fraction of samples further than one standard deviation
// from zero, over the 0.3173 that Gaussian noise has. A lone echo reads near
// 0, a spray of sparse spikes low, a tail as dense as noise 1.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace corvalen::analysis {

inline constexpr double kEchoDensityWindowSeconds = 0.02;
inline constexpr double kEchoDensityStepSeconds = 0.001;

struct EchoDensity {
    // Point i is the window centred at CentreSeconds(i) from the first sample.
    double step = 0.0;
    double window = 0.0;
    std::vector<float> curve;
    // When the curve first reaches 0.9 and 1.0, as its window's centre.
    std::optional<double> reaches09;
    std::optional<double> reaches10;

    double CentreSeconds(std::size_t i) const { return static_cast<double>(i) * step + window / 2.0; }
    // The point whose window is centred nearest a time, if the curve reaches it.
    std::optional<double> At(double seconds) const;
};

EchoDensity MeasureEchoDensity(std::span<const float> samples, double sampleRate);

} // namespace corvalen::analysis
