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

// The geometry of the reverb, in two precisions on purpose: the
// constructor computes its lengths in double precision from 340 m/s, the
// tuning operations in single precision from 0.00294 s/m (not quite 1/340),
// and a fresh engine and a tuned one each sound as they always have only
// with their own numbers. The ratios are written once, their floats taken
// from the doubles; the two speeds stay side by side.
constexpr double kSpeedOfSound = 340.0; // m/s, the constructor's
constexpr float kSpeedFactor = 0.00294f; // s/m, the tuning's
// The feedback lines as fractions of the longest, and the early taps.
constexpr double kLineRatios[4] = {1.0, 0.81649, 0.7071, 0.63245};
constexpr double kTapRatios[4] = {0.41, 0.3, 0.155, 0.0};
constexpr float kLineRatiosSingle[4] = {static_cast<float>(kLineRatios[0]), static_cast<float>(kLineRatios[1]),
                                        static_cast<float>(kLineRatios[2]), static_cast<float>(kLineRatios[3])};
constexpr float kTapRatiosSingle[4] = {static_cast<float>(kTapRatios[0]), static_cast<float>(kTapRatios[1]),
                                       static_cast<float>(kTapRatios[2]), static_cast<float>(kTapRatios[3])};
// What a reverb time takes the amplitude down to: 60 dB, as a float in
// both the constructor's decay and the tuning's.
constexpr float kSixtyDecibelsDown = 0.001f;
// Samples between the tap line's input and its first possible tap.
constexpr std::int32_t kTapOffset = 5;

// The single roundings are those of the decimal constants themselves.
static_assert(kLineRatiosSingle[1] == 0.81649f && kLineRatiosSingle[2] == 0.7071f &&
              kLineRatiosSingle[3] == 0.63245f);
static_assert(kTapRatiosSingle[0] == 0.41f && kTapRatiosSingle[1] == 0.3f && kTapRatiosSingle[2] == 0.155f);

// Delay of the longest feedback line for a room, unrounded.
inline double LargestDelayProduct(float roomSize, std::int32_t sampleRate)
{
    return static_cast<double>(roomSize) * sampleRate * static_cast<double>(kSpeedFactor);
}

inline std::int32_t TuningTapLength(float largestDelay, int tap)
{
    return kTapOffset + RoundHalfEven(static_cast<double>(largestDelay) * kTapRatiosSingle[tap]);
}

} // namespace corvalen
