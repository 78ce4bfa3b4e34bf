// The reverb time the Time parameter displays is the time the rendered
// impulse response takes to decay 60 dB, at every sample rate: the module
// rebuilds its engine for the host's rate.

#include "tests/cli/ToolRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace corvalen::cli::test {
namespace {

struct Case {
    const char* rate;
    const char* time; // normalized: 0.1041 shows 4.000 s, 0.14816 shows 8.000 s
};

class DecayMatchesTimeDisplay : public testing::TestWithParam<Case> {};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.rate << " Hz, Time " << c.time;
}

TEST_P(DecayMatchesTimeDisplay, BroadbandT30WithinFivePercent)
{
    const Case c = GetParam();
    Scratch scratch;
    const ToolResult ir = scratch.Run({"ir", "ir.wav", "--rate", c.rate, "--time", c.time, "--damp", "0", "--input-bw", "1", "--dry", "0"});
    ASSERT_EQ(ir.status, 0) << ir.err;
    const double shown = Column(ir.out, "  Time", 0);
    ASSERT_GT(shown, 3.5) << ir.out;

    const ToolResult analysis = scratch.Run({"analyze", "ir.wav"});
    ASSERT_EQ(analysis.status, 0) << analysis.err;
    const double t30 = Column(analysis.out, "  broadband", 2);
    EXPECT_NEAR(t30, shown, 0.05 * shown) << analysis.out;
    EXPECT_NE(analysis.out.find(std::string(", ") + c.rate + " Hz"), std::string::npos) << analysis.out;
}

INSTANTIATE_TEST_SUITE_P(RatesAndTimes, DecayMatchesTimeDisplay,
                         testing::Values(Case{"44100", "0.1041"}, Case{"48000", "0.1041"}, Case{"96000", "0.1041"},
                                         Case{"44100", "0.14816"}, Case{"48000", "0.14816"}, Case{"96000", "0.14816"}),
                         [](const auto& info) {
                             return std::string("rate") + info.param.rate + (std::string(info.param.time) == "0.1041" ? "_4s" : "_8s");
                         });

// Below about 3 s the output diffusers, sized once, ring longer than the
// feedback network: the measurement must show it and say so.
TEST(DecayMatchesTimeDisplay, ShortTimesAreReportedAsTheyMeasureWithANote)
{
    Scratch scratch;
    const ToolResult ir = scratch.Run({"ir", "ir.wav", "--time", "0.0527", "--damp", "0", "--input-bw", "1", "--dry", "0"});
    ASSERT_EQ(ir.status, 0) << ir.err;
    const double shown = Column(ir.out, "  Time", 0);
    ASSERT_NEAR(shown, 1.1, 0.05) << ir.out;

    const ToolResult analysis = scratch.Run({"analyze", "ir.wav"});
    ASSERT_EQ(analysis.status, 0) << analysis.err;
    EXPECT_GT(Column(analysis.out, "  broadband", 2), 1.2 * shown) << analysis.out;
    EXPECT_NE(analysis.out.find("note: "), std::string::npos) << analysis.out;
}

// Small rooms: with the diffusion following Size, a booth of 3 m and 0.2 s
// decays as one, in render and ir alike; another module has no such switch.
TEST(SmallRooms, ThreeMetresAndAFifthOfASecondSoundLikeABooth)
{
    Scratch scratch;
    const ToolResult ir = scratch.Run({"ir", "ir.wav", "--size", "3m", "--time", "0.2s", "--dry", "-90dB", "--small-rooms", "--tail", "2s"});
    ASSERT_EQ(ir.status, 0) << ir.err;
    const ToolResult analysis = scratch.Run({"analyze", "ir.wav"});
    ASSERT_EQ(analysis.status, 0) << analysis.err;
    EXPECT_LE(Column(analysis.out, "  broadband", 2), 0.6) << analysis.out;
    EXPECT_LE(Column(analysis.out, "  broadband", 0), 0.5) << analysis.out;
    EXPECT_GE(Column(analysis.out, "early/late energy:", 1), 5.0) << analysis.out;

    ASSERT_EQ(scratch.Run({"render", "ir.wav", "as-built.wav", "--size", "3m", "--tail", "0"}).status, 0);
    ASSERT_EQ(scratch.Run({"render", "ir.wav", "small.wav", "--size", "3m", "--tail", "0", "--small-rooms"}).status, 0);
    EXPECT_NE(scratch.Shell("cmp -s as-built.wav small.wav").status, 0) << "render takes the switch too";

    const ToolResult other = scratch.Run({"ir", "x.wav", "--plugin", "/nonexistent.so", "--small-rooms"});
    EXPECT_EQ(other.status, 2) << other.err;
    EXPECT_NE(other.err.find("--small-rooms"), std::string::npos) << other.err;
}

} // namespace
} // namespace corvalen::cli::test
