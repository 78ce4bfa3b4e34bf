// The bypass's fade over any block sizes, in place or not, and switched
// back before its fade is over: what the host's blocks look like must not
// change a sample.

#include "core/Bypass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using corvalen::Bypass;
using corvalen::PluginCore;

constexpr std::int32_t kRate = 48000;
constexpr std::int32_t kFrames = 12000;

struct Output {
    std::vector<float> left, right;
};

std::vector<float> Noise(std::uint32_t seed)
{
    std::vector<float> out(kFrames);
    for (float& x : out) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return out;
}

// The bypass switched at the given frames (on, off, on, ...), each taken at
// the start of the block holding it; blocks cut as `blocks` says, repeated.
Output Render(const std::vector<std::int32_t>& blocks, const std::vector<std::int32_t>& switches, bool inPlace)
{
    PluginCore core(kRate, corvalen::Motion::kSmooth, PluginCore::Programs::kFactoryPresets);
    Bypass bypass;
    bypass.Prepare(kRate);
    const std::vector<float> inL = Noise(3), inR = Noise(5);
    Output out{inPlace ? inL : std::vector<float>(kFrames), inPlace ? inR : std::vector<float>(kFrames)};
    std::size_t next = 0;
    for (std::int32_t done = 0, k = 0; done < kFrames; ++k) {
        const std::int32_t n = std::min(blocks[k % blocks.size()], kFrames - done);
        for (; next < switches.size() && switches[next] <= done; ++next)
            bypass.Set(next % 2 == 0);
        const float* l = inPlace ? out.left.data() + done : inL.data() + done;
        const float* r = inPlace ? out.right.data() + done : inR.data() + done;
        bypass.Process(core, l, r, out.left.data() + done, out.right.data() + done, n);
        done += n;
    }
    return out;
}

TEST(Bypass, AnyBlocksInPlaceOrNotGiveTheSameFade)
{
    // On at 1024, off at 1248 (mid-fade: it turns back from where it is),
    // on at 4096 and off at 8192, all on block boundaries of every pattern.
    const std::vector<std::int32_t> switches = {1024, 1248, 4096, 8192};
    const Output reference = Render({1}, switches, false);
    const std::vector<std::vector<std::int32_t>> patterns = {{32}, {1, 31}, {16, 0, 8, 8}, {200, 24, 8, 792}};
    for (const auto& blocks : patterns)
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE("blocks from " + std::to_string(blocks[0]) + (inPlace ? ", in place" : ""));
            const Output out = Render(blocks, switches, inPlace);
            EXPECT_EQ(out.left, reference.left);
            EXPECT_EQ(out.right, reference.right);
        }
    // Turned back after 224 frames of its fade, it steps back from there,
    // one frame at a time, and is the reverb alone once back at 0.
    const Output never = Render({1}, {}, false);
    for (std::int32_t n = 1248; n < 1248 + 223; ++n)
        ASSERT_NE(reference.left[n], never.left[n]) << "frame " << n << ": the fade back ended early";
    EXPECT_TRUE(std::equal(reference.left.begin() + 1248 + 223, reference.left.begin() + 4096, never.left.begin() + 1248 + 223));
    EXPECT_TRUE(std::equal(reference.left.begin(), reference.left.begin() + 1024, never.left.begin()));
}

} // namespace
