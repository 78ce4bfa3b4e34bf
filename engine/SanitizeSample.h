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
constexpr std::uint32_t kMagnitudeMask = 0x7FFFFFFFu;

// Buffers hold only normal numbers and zeros: an infinity, a NaN or a
// subnormal that got in would circulate for as long as the reverb rings.
// The sign of a genuine zero is kept; everything rejected becomes +0.0.
// Zero is told by its bits, not by a comparison, which would call a
// subnormal zero under the engine's denormals-are-zero mode.
inline float SanitizeSample(float value)
{
    const std::uint32_t bits = FloatBits(value);
    const std::uint32_t exponent = bits & kExponentMask;
    if (exponent == kExponentMask)
        return 0.0f;
    if (exponent == 0 && (bits & kMagnitudeMask) != 0)
        return 0.0f;
    return value;
}

} // namespace corvalen
