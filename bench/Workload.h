#pragma once

// What both benchmark programs feed the engine: program-like settings with
// a short reverb time (about a second, so that a tail reaches the subnormal
// range while it is measured, which is where it gets expensive if anything
// lets subnormal arithmetic through), loud noise, and the second of noise
// that goes in before a tail is measured.

#include "engine/Corvalen.h"

#include <cstdint>
#include <vector>

namespace corvalen::bench {

constexpr int kRate = 44100;

inline void ApplySettings(Corvalen& e)
{
    const float values[8] = {0.5f, 0.05f, 0.6f, 0.7f, 0.9f, 0.8f, 0.6f, 1.0f};
    for (int i = 0; i < 8; ++i)
        e.SetParameterValue(i, values[i]);
}

inline std::vector<float> LoudNoise(std::size_t n, std::uint32_t seed)
{
    std::vector<float> v(n);
    for (auto& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(static_cast<std::int32_t>(seed)) / 2147483648.0f;
    }
    return v;
}

// One second of loud noise, whose tail the measurement then hears.
inline void StartTail(Corvalen& e)
{
    const std::vector<float> l = LoudNoise(kRate, 3), r = LoudNoise(kRate, 4);
    std::vector<float> ol(kRate), orr(kRate);
    e.PerformDSPLoop(l.data(), r.data(), ol.data(), orr.data(), kRate);
}

} // namespace corvalen::bench
