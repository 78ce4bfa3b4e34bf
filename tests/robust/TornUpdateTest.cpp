// The tuning writes its fields one by one while another thread may be in the
// middle of a block. A stretch of the block path must work from one reading
// of each field, whatever is stored meanwhile. The store from "another
// thread" is made here from inside a stage of the stretch itself, so that it
// lands at one exact point every time instead of by chance.

#include "Corvalen.h"
#include "Stages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using corvalen::Corvalen;
using corvalen::Stages;

// Runs a stage, with an action first: whatever the stage's signature is.
template <typename Proc>
struct Hook;

template <typename R, typename... Args>
struct Hook<R (*)(Args...)> {
    static inline R (*real)(Args...) = nullptr;
    static inline void (*before)() = nullptr;
    static R Call(Args... args)
    {
        if (before) {
            before();
            before = nullptr;
        }
        return real(args...);
    }
};

using DamperHook = Hook<decltype(Stages::dampers)>;

Corvalen* gTarget = nullptr;
void LengthenShortTap() { gTarget->tapLengths[2] = 200; }

std::vector<float> Noise(int frames, std::uint32_t seed)
{
    std::vector<float> v(frames);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

TEST(TornUpdates, TapLengthStoredMidStretchTakesEffectAtTheNextStretch)
{
    Corvalen hooked(44100), plain(44100);
    if (!hooked.stages)
        GTEST_SKIP() << "no block path on this processor";
    // The smallest room: lines of 130, 106, 92 and 82, so stretches of at
    // most 82 frames, and taps of 58, 44, 25 and 5 that all reach into the
    // stretch and are read after the tap line is written.
    for (Corvalen* e : {&hooked, &plain}) {
        e->SetRoomSize(0.0);
        const std::vector<float> l = Noise(4000, 1), r = Noise(4000, 2);
        std::vector<float> outL(4000), outR(4000);
        e->PerformDSPLoop(l.data(), r.data(), outL.data(), outR.data(), 4000);
    }
    ASSERT_EQ(hooked.tapLengths[2], 25);

    Stages stages = *hooked.stages;
    DamperHook::real = stages.dampers;
    stages.dampers = &DamperHook::Call;
    hooked.stages = &stages;
    gTarget = &hooked;
    DamperHook::before = LengthenShortTap;

    constexpr int kFrames = 80;
    const std::vector<float> l = Noise(kFrames, 3), r = Noise(kFrames, 4);
    std::vector<float> hookedL(kFrames), hookedR(kFrames), plainL(kFrames), plainR(kFrames);
    hooked.PerformDSPLoop(l.data(), r.data(), hookedL.data(), hookedR.data(), kFrames);
    plain.PerformDSPLoop(l.data(), r.data(), plainL.data(), plainR.data(), kFrames);
    ASSERT_EQ(hooked.tapLengths[2], 200) << "the stage ran no stretch";
    plain.tapLengths[2] = 200;
    for (int k = 0; k < kFrames; ++k) {
        ASSERT_EQ(hookedL[k], plainL[k]) << "frame " << k;
        ASSERT_EQ(hookedR[k], plainR[k]) << "frame " << k;
    }

    // And the next stretch runs with the new length on both.
    hooked.PerformDSPLoop(l.data(), r.data(), hookedL.data(), hookedR.data(), kFrames);
    plain.PerformDSPLoop(l.data(), r.data(), plainL.data(), plainR.data(), kFrames);
    EXPECT_EQ(std::memcmp(hookedL.data(), plainL.data(), sizeof(float) * kFrames), 0);
    EXPECT_EQ(std::memcmp(hookedR.data(), plainR.data(), sizeof(float) * kFrames), 0);
}

} // namespace
