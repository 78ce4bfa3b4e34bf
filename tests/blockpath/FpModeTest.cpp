// The engine computes in a floating-point mode of its own and hands the
// host's mode back as it found it, whatever that mode was.

#include "engine/FpMode.h"
#include "tests/blockpath/BlockPathFixture.h"

#include <gtest/gtest.h>

#include "tests/common/HostFpMode.h"

#include <cstdint>
#include <ostream>

#if CORVALEN_TEST_FP_MODE

using namespace corvalen;
using namespace corvalen::blockpath;
using test::ReadFpMode;
using test::WriteFpMode;

namespace {

constexpr std::uint64_t kDefaultMode = test::kDefaultFpMode;

struct HostMode {
    const char* name;
    std::uint64_t mode;
};

void PrintTo(const HostMode& mode, std::ostream* out)
{
    *out << test::kFpModeName << " 0x" << std::hex << std::uppercase << mode.mode;
}

class HostFpMode : public testing::TestWithParam<HostMode> {};

// Runs PerformDSPLoop and Do with the host's mode set; returns the mode as
// the processor holds it (a core may ignore a bit, such as an ARM core the
// trap enables) and the mode read back right after each call, before any
// other arithmetic.
struct Outcome {
    Stereo out;
    std::uint64_t held, afterBlock, afterDo;
};

Outcome RunUnder(std::uint64_t mode, const Stereo& in)
{
    Corvalen e(44100);
    const float program[8] = {0.5f, 0.0f, 0.9f, 0.7f, 0.9f, 0.8f, 0.6f, 1.0f};
    for (int i = 0; i < 8; ++i)
        e.SetParameterValue(i, program[i]);
    Outcome run{Stereo(in.left.size()), 0, 0, 0};
    const auto n = static_cast<std::int32_t>(in.left.size());
    float yl, yr;
    WriteFpMode(mode);
    run.held = ReadFpMode();
    e.PerformDSPLoop(in.left.data(), in.right.data(), run.out.left.data(), run.out.right.data(), n);
    run.afterBlock = ReadFpMode();
    WriteFpMode(mode);
    e.Do(in.left[0], &yl, &yr);
    run.afterDo = ReadFpMode();
    WriteFpMode(kDefaultMode);
    return run;
}

TEST_P(HostFpMode, IsRestoredAndDoesNotChangeTheSound)
{
    const HostMode& mode = GetParam();
    // Long enough for the short tail to decay through the subnormal range.
    Stereo in = HostileInput(60000, 11);
    std::fill(in.left.begin() + 20000, in.left.end(), 0.0f);
    std::fill(in.right.begin() + 20000, in.right.end(), 0.0f);

    const Outcome host = RunUnder(mode.mode, in);
    const Outcome plain = RunUnder(kDefaultMode, in);
#if CORVALEN_X86_SIMD
    EXPECT_EQ(host.held, mode.mode);
#endif
    EXPECT_EQ(host.afterBlock, host.held);
    EXPECT_EQ(host.afterDo, host.held);
    EXPECT_EQ(FirstDifference(host.out.left, plain.out.left), -1);
    EXPECT_EQ(FirstDifference(host.out.right, plain.out.right), -1);
}

#if CORVALEN_X86_SIMD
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
#else
// FPCR: RMode in bits 22-23, FZ 24, DN 25, the trap enables in 8-12 and 15;
// FPSR's cumulative flags in bits 0-4 and 7.
INSTANTIATE_TEST_SUITE_P(Modes, HostFpMode,
    testing::Values(HostMode{"default", kDefaultMode},
                    HostMode{"sticky_flags_set", std::uint64_t{0x9F} << 32},
                    HostMode{"round_toward_zero", 3u << 22},
                    HostMode{"round_down", 2u << 22},
                    HostMode{"round_up", 1u << 22},
                    HostMode{"flush_to_zero", 1u << 24},
                    HostMode{"default_nan", 1u << 25},
                    HostMode{"the_engines_own", EngineFpMode::kMode},
                    HostMode{"invalid_and_overflow_trapped", 0x500u}),
    test::NameField());
#endif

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
