#include "engine/PredelayLine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace corvalen;

namespace {

// After Zero, whatever the ring held before reads as silence, at every
// delay and across its end, while what has been written since reads back
// as written; Read and Behind agree frame for frame.
TEST(PredelayLineTest, ReadsSilenceBehindZeroAndTheFramesWrittenSince)
{
    constexpr std::int32_t kLongest = 40, kStretch = 8;
    PredelayLine line(kLongest, kStretch);
    std::vector<float> dirty(kStretch, 7.0f);
    for (int i = 0; i < 13; ++i) // past the ring's end, so that a later stretch wraps
        line.Write(dirty.data(), kStretch);
    line.Zero();

    float next = 1.0f; // frame t since Zero holds t + 1
    for (int stretch = 0; stretch < 9; ++stretch) {
        const std::int32_t n = stretch % 3 == 0 ? kStretch : 5;
        std::vector<float> x(n);
        for (float& v : x)
            v = next++;
        line.Write(x.data(), n);
        const float first = next - static_cast<float>(n); // the value of the stretch's frame 0
        for (const std::int32_t delay : {0, 1, 4, 5, 8, 13, 21, kLongest}) {
            std::vector<float> out(n, -1.0f);
            line.Read(delay, out.data(), n);
            for (std::int32_t k = 0; k < n; ++k) {
                const float want = first + static_cast<float>(k - delay) < 1.0f ? 0.0f : first + static_cast<float>(k - delay);
                EXPECT_EQ(out[k], want) << "stretch " << stretch << " delay " << delay << " frame " << k;
                EXPECT_EQ(line.Behind(k, delay), want) << "stretch " << stretch << " delay " << delay << " frame " << k;
            }
        }
    }
}

} // namespace
