// The tuning writes its fields one by one while another thread may be in the
// middle of a block. A stretch of the block path must work from one reading
// of each field, whatever is stored meanwhile. The store from "another
// thread" is made here from inside a stage of the stretch itself, so that it
// lands at one exact point every time instead of by chance.

#include "engine/Corvalen.h"
#include "engine/Stages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <ostream>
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

using FeedHook = Hook<decltype(Stages::feed)>;
using DamperHook = Hook<decltype(Stages::dampers)>;

Corvalen* gTarget = nullptr;

std::vector<float> Noise(int frames, std::uint32_t seed)
{
    std::vector<float> v(frames);
    for (float& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return v;
}

// A store the tuning makes, and the stage of the stretch it lands before.
struct TornStore {
    const char* name;
    void (*store)(Corvalen& engine);
    bool beforeDampers; // else before the feed stage, the stretch's first
};

void PrintTo(const TornStore& t, std::ostream* out) { *out << t.name; }

const TornStore kStores[] = {
    // The smallest room's tap of 25 reaches into a stretch of 80 and is read
    // after the tap line is written; a room of 12 m stored meanwhile makes
    // it 246, and a stretch that took the lengths twice read it in neither
    // pass and mixed a row of stale stack.
    {"ShortTapLengthened", [](Corvalen& e) { e.SetRoomSize(0.2); }, true},
    // Input bandwidth from 1 to 0: the share of the feed was taken as 1, and
    // a coefficient of 1 read afterwards made the damper an integrator whose
    // sum then stayed for good.
    {"InputBandwidthClosed", [](Corvalen& e) { e.SetInputBandwidth(0.0); }, false},
};

class TornUpdates : public ::testing::TestWithParam<TornStore> {};

TEST_P(TornUpdates, StoreMidStretchTakesEffectAtTheNextStretch)
{
    const TornStore& torn = GetParam();
    Corvalen hooked(44100), plain(44100);
    if (!hooked.BlockStages())
        GTEST_SKIP() << "no block path on this processor";
    // The smallest room: lines of 130, 106, 92 and 82, so stretches of at
    // most 82 frames, and taps of 58, 44, 25 and 5 that all reach into them.
    for (Corvalen* e : {&hooked, &plain}) {
        e->SetRoomSize(0.0);
        e->SetInputBandwidth(1.0);
        const std::vector<float> l = Noise(4000, 1), r = Noise(4000, 2);
        std::vector<float> outL(4000), outR(4000);
        e->PerformDSPLoop(l.data(), r.data(), outL.data(), outR.data(), 4000);
    }
    ASSERT_EQ(hooked.Inspect().tuned.tapLengths[2], 25);

    Stages stages = *hooked.BlockStages();
    FeedHook::real = stages.feed;
    DamperHook::real = stages.dampers;
    stages.feed = &FeedHook::Call;
    stages.dampers = &DamperHook::Call;
    hooked.UseStages(&stages);
    gTarget = &hooked;
    void (*const land)() = [] { GetParam().store(*gTarget); };
    (torn.beforeDampers ? DamperHook::before : FeedHook::before) = land;

    // The torn stretch, then a second of silence: both as on an engine that
    // got the store right after the stretch.
    constexpr int kFrames = 80;
    std::vector<float> l = Noise(kFrames, 3), r = Noise(kFrames, 4);
    std::vector<float> hookedL(kFrames), hookedR(kFrames), plainL(kFrames), plainR(kFrames);
    for (int stretch = 0; stretch < 552; ++stretch) {
        hooked.PerformDSPLoop(l.data(), r.data(), hookedL.data(), hookedR.data(), kFrames);
        plain.PerformDSPLoop(l.data(), r.data(), plainL.data(), plainR.data(), kFrames);
        if (stretch == 0) {
            ASSERT_TRUE(!FeedHook::before && !DamperHook::before) << "the store never landed";
            torn.store(plain);
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
        }
        for (int k = 0; k < kFrames; ++k) {
            ASSERT_EQ(hookedL[k], plainL[k]) << "stretch " << stretch << ", frame " << k;
            ASSERT_EQ(hookedR[k], plainR[k]) << "stretch " << stretch << ", frame " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BlockPath, TornUpdates, ::testing::ValuesIn(kStores),
                         [](const ::testing::TestParamInfo<TornStore>& info) { return info.param.name; });

} // namespace
