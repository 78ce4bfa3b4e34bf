#include "core/LevelMeter.h"

#include "engine/PortableMath.h"

#include <algorithm>
#include <cmath>

namespace corvalen {

void LevelMeter::Take(const float* samples, std::int32_t frames)
{
    float peak = 0.0f;
    for (std::int32_t n = 0; n < frames; ++n) {
        const float magnitude = std::fabs(samples[n]);
        // A NaN or an infinity a host fed in reads as full scale, never
        // as a level that sticks.
        peak = std::isfinite(magnitude) ? std::max(peak, magnitude) : std::max(peak, 1.0f);
    }
    // The portable logarithm, once a block: a host reads these levels, and
    // every target must read the same bits.
    constexpr double kDbPerNeper = 8.6858896380650365530; // 20 / ln 10
    const float peakDb = peak > 0.0f ? std::clamp(static_cast<float>(kDbPerNeper * Log(peak)), kFloorDb, kCeilingDb) : kFloorDb;
    const float fallen = std::max(kFloorDb, Db() - fallPerFrame_ * static_cast<float>(frames));
    db_.store(std::max(peakDb, fallen), std::memory_order_relaxed);
}

} // namespace corvalen
