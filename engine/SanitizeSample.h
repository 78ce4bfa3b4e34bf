#pragma once

#include <cstdint>
#include <cstring>

namespace corvalen {

inline std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

constexpr std::uint32_t kExponentMask = 0x7F800000u;

// Buffers hold only normal numbers and zeros: an infinity, a NaN or a
// subnormal that got in would circulate for as long as the reverb rings.
// The sign of a genuine zero is kept; everything rejected becomes +0.0.
inline float SanitizeSample(float value)
{
    const std::uint32_t exponent = FloatBits(value) & kExponentMask;
    if (exponent == kExponentMask)
        return 0.0f;
    if (exponent == 0 && value != 0.0f)
        return 0.0f;
    return value;
}

} // namespace corvalen
