#pragma once

// A block of loud noise, the same for every input, and room for what comes
// out of it, for the targets that check the output is finite.

#include <cmath>
#include <cstdint>

namespace corvalen::fuzz {

template <std::uint32_t kFrames>
struct NoiseBlock {
    float inputs[2][kFrames];
    float outputs[2][kFrames] = {};

    NoiseBlock()
    {
        std::uint32_t noise = 1;
        for (auto& channel : inputs)
            for (float& x : channel) {
                noise = noise * 1664525u + 1013904223u;
                x = static_cast<float>(static_cast<std::int32_t>(noise)) / 2147483648.0f;
            }
    }

    bool OutputFinite() const
    {
        for (const auto& channel : outputs)
            for (const float y : channel)
                if (!std::isfinite(y))
                    return false;
        return true;
    }
};

} // namespace corvalen::fuzz
