#pragma once

#include <cmath>
#include <cstdint>

namespace corvalen {

// The tuning's nearest integer, halves to the even neighbour, whatever
// rounding mode the host has left the FPU in.
inline std::int32_t RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result += 1.0;
    return static_cast<std::int32_t>(result);
}

// Constants of the tuning operations, held in single precision.
constexpr float kSpeedFactor = 0.00294f;
constexpr float kFdnRatios[4] = {1.0f, 0.81649f, 0.7071f, 0.63245f};
constexpr float kTapRatios[4] = {0.41f, 0.3f, 0.155f, 0.0f};
constexpr std::int32_t kTapOffset = 5;

// Delay of the longest feedback line for a room, unrounded.
inline double LargestDelayProduct(float roomSize, std::int32_t sampleRate)
{
    return static_cast<double>(roomSize) * sampleRate * static_cast<double>(kSpeedFactor);
}

inline std::int32_t TuningTapLength(float largestDelay, int tap)
{
    return kTapOffset + RoundHalfEven(static_cast<double>(largestDelay) * kTapRatios[tap]);
}

} // namespace corvalen
