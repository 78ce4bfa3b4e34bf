// The reverb time the Time parameter displays is the time the rendered
// impulse response takes to decay 60 dB, at every sample rate: the module
// rebuilds its engine for the host's rate.

#include "tests/cli/ToolRun.h"

#include "analysis/DecayAnalysis.h"
#include "cli/EffectHost.h"
#include "cli/Progress.h"
#include "cli/Render.h"
#include "cli/SoundStreams.h"
#include "cli/SoundFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

// A short room's response, rendered without a length, ended 100 dB below
// its peak in less time than the analysis's windows take, and measured as
// nothing at all. Now it runs long enough, and measures as the same room
// rendered two seconds long.
struct ShortRoom {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const ShortRoom& room, std::ostream* out)
{
    *out << room.name;
}

class ShortRoomResponse : public testing::TestWithParam<ShortRoom> {};

TEST_P(ShortRoomResponse, IsLongEnoughToMeasureAndMeasuresAsALongRender)
{
    const ShortRoom& room = GetParam();
    Scratch scratch;
    std::vector<std::string> shortArgs{"ir", "short.wav", "-q"};
    std::vector<std::string> longArgs{"ir", "long.wav", "-q", "--tail", "2s"};
    shortArgs.insert(shortArgs.end(), room.args.begin(), room.args.end());
    longArgs.insert(longArgs.end(), room.args.begin(), room.args.end());
    ASSERT_EQ(scratch.Run(shortArgs).status, 0);
    ASSERT_EQ(scratch.Run(longArgs).status, 0);
    EXPECT_GE(ReadAudio(scratch.Path("short.wav")).Seconds(), analysis::kShortestDecaySeconds);

    const ToolResult measured = scratch.Run({"analyze", "short.wav"});
    const ToolResult reference = scratch.Run({"analyze", "long.wav"});
    ASSERT_EQ(measured.status, 0) << measured.err;
    EXPECT_EQ(measured.out.find("falls only"), std::string::npos) << measured.out;
    for (const int column : {0, 2}) { // EDT and T30
        const double figure = Column(measured.out, "  broadband", column);
        const double expected = Column(reference.out, "  broadband", column);
        ASSERT_FALSE(std::isnan(expected)) << reference.out;
        EXPECT_NEAR(figure, expected, 0.03 * expected) << measured.out << reference.out;
    }
    // Each octave band too, as the editor draws them: the decay's table, not
    // the measures of sound after it, which a short room leaves some of open.
    const std::string decay = measured.out.substr(0, measured.out.find("  sound, from the start"));
    EXPECT_EQ(decay.find("  --"), std::string::npos) << measured.out;

    // And ir's own summary says the same.
    std::vector<std::string> loud{"ir", "again.wav"};
    loud.insert(loud.end(), room.args.begin(), room.args.end());
    const ToolResult ir = scratch.Run(loud);
    ASSERT_EQ(ir.status, 0) << ir.err;
    EXPECT_NEAR(Column(ir.out, "decay, broadband:", 2), Column(measured.out, "  broadband", 2), 0.006) << ir.out;
}

INSTANTIATE_TEST_SUITE_P(Booths, ShortRoomResponse,
                         testing::Values(ShortRoom{"ThreeMetresFifthOfASecond", {"--size", "3m", "--time", "0.2s", "--small-rooms"}},
                                         ShortRoom{"VocalBooth", {"--preset", "Vocal Booth"}},
                                         ShortRoom{"TightAmbience", {"--preset", "Tight Ambience", "--rate", "96000"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The least length only grows a tail that ends too soon: a response that
// ran longer already is the same, sample for sample, and a short one keeps
// its beginning.
analysis::Audio Impulse(const EffectSetup& setup, double leastAfterPeakSeconds)
{
    auto effect = StartEffect(setup, 44100.0);
    TailPolicy tail;
    tail.floorBelowPeakDb = -100.0;
    tail.leastAfterPeakSeconds = leastAfterPeakSeconds;
    analysis::Audio response;
    response.sampleRate = 44100.0;
    ImpulseSource source(44100.0);
    AudioSink sink(response, 2, 44100 * 62);
    Progress progress(false, 0.0);
    RenderThrough(*effect, source, sink, tail, progress);
    return response;
}

TEST(ImpulseLength, OnlyATailThatEndsTooSoonGrows)
{
    EffectSetup hall;
    hall.parameters = {{"time", "1s"}};
    ExpectSameSound(Impulse(hall, 0.0), Impulse(hall, analysis::kShortestDecaySeconds));

    EffectSetup booth;
    booth.parameters = {{"size", "3m"}, {"time", "0.2s"}};
    booth.smallRooms = true;
    const analysis::Audio cut = Impulse(booth, 0.0);
    const analysis::Audio grown = Impulse(booth, analysis::kShortestDecaySeconds);
    ASSERT_LT(cut.Seconds(), analysis::kShortestDecaySeconds);
    ASSERT_GE(grown.Seconds(), analysis::kShortestDecaySeconds);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_TRUE(std::equal(cut.channels[c].begin(), cut.channels[c].end(), grown.channels[c].begin()));
}

} // namespace
} // namespace corvalen::cli::test
