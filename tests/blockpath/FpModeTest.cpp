// The engine computes in a floating-point mode of its own and hands the
// host's mode back as it found it, whatever that mode was.

#include "engine/FpMode.h"
#include "tests/blockpath/BlockPathFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#if CORVALEN_X86_SIMD
#include <xmmintrin.h>

using namespace corvalen;
using namespace corvalen::blockpath;

namespace {

struct HostMode {
    const char* name;
    unsigned mxcsr;
};

void PrintTo(const HostMode& mode, std::ostream* out)
{
    *out << "MXCSR 0x" << std::hex << std::uppercase << mode.mxcsr;
}

class HostFpMode : public testing::TestWithParam<HostMode> {};

constexpr unsigned kDefaultMode = 0x1F80;

// Runs PerformDSPLoop and Do with the host's mode set; returns the mode
// read back right after each call, before any other arithmetic.
struct Outcome {
    Stereo out;
    unsigned afterBlock, afterDo;
};

Outcome RunUnder(unsigned mxcsr, const Stereo& in)
{
    Corvalen e(44100);
    const float program[8] = {0.5f, 0.0f, 0.9f, 0.7f, 0.9f, 0.8f, 0.6f, 1.0f};
    for (int i = 0; i < 8; ++i)
        e.SetParameterValue(i, program[i]);
    Outcome run{Stereo(in.left.size()), 0, 0};
    const auto n = static_cast<std::int32_t>(in.left.size());
    float yl, yr;
    _mm_setcsr(mxcsr);
    e.PerformDSPLoop(in.left.data(), in.right.data(), run.out.left.data(), run.out.right.data(), n);
    run.afterBlock = _mm_getcsr();
    _mm_setcsr(mxcsr);
    e.Do(in.left[0], &yl, &yr);
    run.afterDo = _mm_getcsr();
    _mm_setcsr(kDefaultMode);
    return run;
}

TEST_P(HostFpMode, IsRestoredAndDoesNotChangeTheSound)
{
    const HostMode& mode = GetParam();
    // Long enough for the short tail to decay through the subnormal range.
    Stereo in = HostileInput(60000, 11);
    std::fill(in.left.begin() + 20000, in.left.end(), 0.0f);
    std::fill(in.right.begin() + 20000, in.right.end(), 0.0f);

    const Outcome host = RunUnder(mode.mxcsr, in);
    const Outcome plain = RunUnder(kDefaultMode, in);
    EXPECT_EQ(host.afterBlock, mode.mxcsr);
    EXPECT_EQ(host.afterDo, mode.mxcsr);
    EXPECT_EQ(FirstDifference(host.out.left, plain.out.left), -1);
    EXPECT_EQ(FirstDifference(host.out.right, plain.out.right), -1);
}

INSTANTIATE_TEST_SUITE_P(Modes, HostFpMode,
    testing::Values(HostMode{"default", kDefaultMode},
                    HostMode{"sticky_flags_set", kDefaultMode | 0x3F},
                    HostMode{"round_toward_zero", kDefaultMode | 0x6000},
                    HostMode{"round_down", kDefaultMode | 0x2000},
                    HostMode{"round_up", kDefaultMode | 0x4000},
                    HostMode{"flush_to_zero_only", kDefaultMode | 0x8000},
                    HostMode{"the_engines_own", EngineFpMode::kMode},
                    // NaN and inf inputs would trap if the engine kept this.
                    HostMode{"invalid_and_overflow_unmasked", kDefaultMode & ~0x0280u}),
    test::NameField());

// Deep in a decaying tail the dampers would sit on subnormal fixed points;
// under the engine's mode they reach exact zeros instead.
TEST(EngineFpMode, DecayingTailEndsInExactZeros)
{
    // Damping 0.9: without the flush each damper would keep a few of the
    // smallest subnormals forever.
    Corvalen e(8000);
    const float shortTail[8] = {0.2f, 0.0f, 0.9f, 0.7f, 0.0f, 1.0f, 0.6f, 1.0f};
    for (int i = 0; i < 8; ++i)
        e.SetParameterValue(i, shortTail[i]);
    Stereo in = HostileInput(4000, 3);
    Stereo out(4000);
    e.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 4000);
    const Stereo silence(8000);
    Stereo tail(8000);
    for (int s = 0; s < 60; ++s)
        e.PerformDSPLoop(silence.left.data(), silence.right.data(), tail.left.data(), tail.right.data(), 8000);
    const Inspection view = e.Inspect();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view.lineDampers[i].memory.values[0], 0.0f) << i;
    EXPECT_EQ(view.inputDamper.memory.values[0], 0.0f);
    for (std::size_t k = 0; k < tail.left.size(); ++k) {
        ASSERT_EQ(tail.left[k], 0.0f) << k;
        ASSERT_EQ(tail.right[k], 0.0f) << k;
    }
}

} // namespace
#endif
