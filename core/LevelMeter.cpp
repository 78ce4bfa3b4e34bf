#include "core/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvalen {

namespace {

// Below this a block reads as the floor (-90 dBFS), and no denormal
// reaches the logarithm.
constexpr float kFloorAmplitude = 3.1622776e-5f;

// The largest magnitude in a block: a NaN is passed over (it never wins a
// comparison), an infinity is the largest there is. Eight lanes side by
// side, so that four meters cost a small part of a block of the reverb;
// SSE's max takes its second operand where one is a NaN, as the plain
// comparison does, so every target finds the same peak (the order in which
// maxima are taken changes no maximum).
float Peak(const float* samples, std::int32_t frames)
{
    float lanes[8] = {};
    std::int32_t n = 0;
#if defined(__SSE2__)
    // Four running maxima, so that each waits on no other.
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 m[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (; n + 16 <= frames; n += 16)
        for (int k = 0; k < 4; ++k)
            m[k] = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(samples + n + 4 * k), magnitudeMask), m[k]);
    _mm_storeu_ps(lanes, _mm_max_ps(m[0], m[2]));
    _mm_storeu_ps(lanes + 4, _mm_max_ps(m[1], m[3]));
#else
    for (; n + 8 <= frames; n += 8)
        for (int k = 0; k < 8; ++k) {
            const float magnitude = std::fabs(samples[n + k]);
            lanes[k] = magnitude > lanes[k] ? magnitude : lanes[k];
        }
#endif
    for (; n < frames; ++n) {
        const float magnitude = std::fabs(samples[n]);
        lanes[0] = magnitude > lanes[0] ? magnitude : lanes[0];
    }
    float peak = lanes[0];
    for (int k = 1; k < 8; ++k)
        peak = lanes[k] > peak ? lanes[k] : peak;
    return peak;
}

// 20 log10 of a normal positive float, to about 1e-4 dB, in a few float
// operations of a fixed order: the C runtimes' log differs between
// targets in the last place, and a host reads these levels, so every
// target must give the same bits; a call to the engine's exact logarithm
// would cost more than a block of the reverb. The exponent from the bits,
// the mantissa m in [1, 2) by the series of atanh((m - 1) / (m + 1)).
float Decibels(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int exponent = static_cast<int>((bits >> 23) & 0xffu) - 127;
    bits = (bits & 0x7fffffu) | 0x3f800000u;
    float m;
    std::memcpy(&m, &bits, sizeof m);
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float series = t * (1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f)))));
    constexpr float kDbPerOctave = 6.0205999f;            // 20 log10 2
    constexpr float kTwoOverLn2 = 2.8853900817779268f;    // 2 / ln 2
    return kDbPerOctave * (static_cast<float>(exponent) + kTwoOverLn2 * series);
}

} // namespace

void LevelMeter::Take(const float* samples, std::int32_t frames)
{
    const float peak = std::min(Peak(samples, frames), 2.0f); // +6 dBFS, the ceiling
    const float peakDb = peak >= kFloorAmplitude ? std::clamp(Decibels(peak), kFloorDb, kCeilingDb) : kFloorDb;
    const float fallen = std::max(kFloorDb, Db() - fallPerFrame_ * static_cast<float>(frames));
    db_.store(std::max(peakDb, fallen), std::memory_order_relaxed);
}

} // namespace corvalen
