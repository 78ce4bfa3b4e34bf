#pragma once

// White noise, uniform from -1 to 1, from a 32-bit xorshift: the same on
// every run for a seed, so a demo or a benchmark plays the same each time.

#include <cstdint>

namespace corvalen::cli {

class WhiteNoise {
public:
    explicit WhiteNoise(std::uint32_t seed) : state_(seed) {}

    double Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

} // namespace corvalen::cli
