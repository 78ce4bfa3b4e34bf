#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
std::atomic<long> live{0};
// When positive, the allocation that brings it to zero fails.
std::atomic<long> failCountdown{0};
}

void* operator new(std::size_t size)
{
    ++allocations;
    if (failCountdown > 0 && --failCountdown == 0)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) {
        ++live;
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }

namespace {
// Every form of delete frees what the one new took from malloc. Kept out of
// line: inlined into a caller of the library's new, GCC would take the free
// for a mismatch with that new.
[[gnu::noinline]] void Release(void* p) noexcept
{
    if (p) {
        --live;
        std::free(p);
    }
}
}

void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

using namespace corvalen;
using namespace corvalen::test;

namespace {

// Each motion, with the dense voice and without it (where switching it on
// must be ignored without touching what was never built).
struct Build {
    Motion motion;
    Voices voices;
};

class Allocation : public testing::TestWithParam<Build> {};

TEST_P(Allocation, NothingAfterConstruction)
{
    const long beforeBuild = allocations;
    Corvalen e(44100, GetParam().motion, GetParam().voices);
    EXPECT_GT(allocations - beforeBuild, 0) << "the counter must see construction";

    Stereo in = Noise(4096);
    Stereo out(4096);
    char text[Corvalen::kDisplaySize];

    const long before = allocations;
    for (int round = 0; round < 3; ++round) {
        ApplyProgram(e);
        for (int i = -1; i <= 8; ++i) {
            e.SetParameterValue(i, 0.37f * round);
            e.GetParameterValue(i);
            e.GetParameterDisplay(i, text);
            e.GetParameterName(i);
            e.GetParameterLabel(i);
        }
        e.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 4096);
        // Changes while playing: the smooth engine smooths them in.
        e.SetRoomSize(0.2 + 0.3 * round);
        e.SetSmallRooms(round % 2 == 0);
        // The dense voice switched on, off and on again, retuned as it plays.
        e.SetDense(round != 1);
        e.SetModulation(0.25 * round);
        e.SetBassDecay(1.0 + 0.2 * round);
        e.PerformDSPLoop(in.left.data(), in.right.data(), in.left.data(), in.right.data(), 777);
        float yl, yr;
        e.Do(0.5f, &yl, &yr);
        e.Flush();
        e.Clear();
    }
    EXPECT_EQ(allocations - before, 0);
}

TEST_P(Allocation, RunningOutOfMemoryAnywhereInConstructionLeaksNothing)
{
    const long start = allocations;
    { Corvalen probe(44100, GetParam().motion, GetParam().voices); }
    const long needed = allocations - start;
    ASSERT_GT(needed, 10);

    for (long k = 1; k <= needed; ++k) {
        const long liveBefore = live;
        failCountdown = k;
        EXPECT_THROW(Corvalen(44100, GetParam().motion, GetParam().voices), std::bad_alloc) << k;
        failCountdown = 0;
        EXPECT_EQ(live, liveBefore) << "allocation " << k << " failed and something leaked";
    }
}

INSTANTIATE_TEST_SUITE_P(Motions, Allocation,
                         testing::Values(Build{Motion::kExact, Voices::kDesignAndDense}, Build{Motion::kSmooth, Voices::kDesignAndDense},
                                         Build{Motion::kExact, Voices::kDesign}, Build{Motion::kSmooth, Voices::kDesign}),
                         [](const auto& info) {
                             return std::string(info.param.motion == Motion::kExact ? "exact" : "smooth") +
                                    (info.param.voices == Voices::kDesign ? "_design_voice_alone" : "");
                         });

} // namespace
