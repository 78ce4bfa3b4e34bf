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

// The loudest feed the reverb takes in. Louder is a fault upstream (a
// broken host or file), and its echo would ring for a minute.
constexpr float kInputLimit = 100000.0f;

// The feed as the reverb takes it: silence for whatever SanitizeSample
// rejects and for anything louder than kInputLimit. The magnitude is
// compared by its bits, so that a NaN of any payload counts as too loud.
inline float GuardInput(float value)
{
    return (FloatBits(value) & kMagnitudeMask) > FloatBits(kInputLimit) ? 0.0f : SanitizeSample(value);
}

} // namespace corvalen
