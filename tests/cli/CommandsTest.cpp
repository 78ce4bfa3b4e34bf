// The commands besides render as a user meets them: help, info, analyze's
// plot and its measures of sound, bench and the README's demo.

#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace corvalen::cli::test {
namespace {

bool IsPng(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char signature[8] = {};
    in.read(signature, sizeof signature);
    return in && std::string(signature, 8) == "\x89PNG\r\n\x1a\n" && std::filesystem::file_size(path) > 20000;
}

TEST(Commands, EveryCommandHasItsHelp)
{
    Scratch scratch;
    for (const char* command : {"render", "ir", "analyze", "info", "bench", "demo"}) {
        const ToolResult run = scratch.Run({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_NE(run.out.find(std::string("Usage: corvalen ") + command), std::string::npos) << run.out;
    }
    EXPECT_NE(scratch.Run({"render", "--help"}).out.find("Input BW (0 to 100 %)"), std::string::npos);
}

TEST(Commands, InfoShowsWhatAHostSees)
{
    Scratch scratch;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info"}, {"info", "--plugin", CORVALEN_MODULE}}) {
        const ToolResult run = scratch.Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* text : {"Corvalen VST v0.1", "Varnhold, version 8008", "0x61736461 'asda'", "2 in, 2 out", "programs: 16",
                                 "  15  --- 16", "70.000 %"})
            EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
}

TEST(Commands, AnalyzeDrawsThePlot)
{
    Scratch scratch;
    ASSERT_EQ(scratch.Run({"ir", "ir.flac", "-q", "--rate", "22050"}).status, 0);
    const ToolResult run = scratch.Run({"analyze", "ir.flac", "--plot", "decay.png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsPng(scratch.Path("decay.png")));
    // 8 kHz lies past what 22.05 kHz can hold: the table stops at 4 kHz.
    EXPECT_NE(run.out.find("  4 kHz"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("  8 kHz"), std::string::npos) << run.out;
}

// Decaying white noise, the same on both sides, and one side of it alone:
// dense from the start, coloured as noise is, its sides one sound; the mono
// file has every figure but the comparison of sides.
TEST(Commands, AnalyzePrintsHowItSoundsAfterTheDecay)
{
    Scratch scratch;
    analysis::Audio noise;
    noise.sampleRate = 48000.0;
    noise.channels.assign(1, std::vector<float>(48000 * 2));
    std::uint32_t state = 5;
    for (std::size_t n = 0; n < noise.Frames(); ++n) {
        state = state * 1664525u + 1013904223u;
        const double white = static_cast<double>(state) / 4294967296.0 - 0.5;
        noise.channels[0][n] = static_cast<float>(white * std::pow(10.0, -3.0 * static_cast<double>(n) / 48000.0 / 0.8));
    }
    WriteAudio(scratch.Path("mono.wav"), noise, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    noise.channels.push_back(noise.channels[0]);
    WriteAudio(scratch.Path("stereo.wav"), noise, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    for (const int channels : {1, 2}) {
        const ToolResult run = scratch.Run({"analyze", channels == 2 ? "stereo.wav" : "mono.wav"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::size_t table = run.out.find("  broadband");
        const std::size_t sound = run.out.find("  sound, from the start");
        ASSERT_NE(table, std::string::npos) << run.out;
        ASSERT_NE(sound, std::string::npos) << run.out;
        EXPECT_LT(table, sound) << "the decay's lines come first\n" << run.out;
        EXPECT_NE(run.out.find(channels == 2 ? "left      right" : "mono"), std::string::npos) << run.out;
        for (int side = 0; side < channels; ++side) {
            // The first window centred 10 ms in: uniform noise has fewer
            // samples beyond one deviation than a Gaussian, 0.42 of them
            // against 0.32, and so reads above 1.
            EXPECT_NEAR(Column(run.out, "  echo density 0.9 at", side), 10.0, 0.5) << run.out;
            EXPECT_GT(Column(run.out, "  echo density at 100 ms", side), 0.9) << run.out;
            EXPECT_NEAR(Column(run.out, "  coloration, 200-800 ms", side), 8.2, 0.6) << run.out;
            EXPECT_LT(std::fabs(Column(run.out, "  0 Hz under 100 Hz-10 kHz", side)), 20.0) << run.out;
        }
        EXPECT_TRUE(std::isnan(Column(run.out, "  echo density 0.9 at", channels))) << "one column a channel\n" << run.out;
        EXPECT_EQ(run.out.find("IACC: 0-80 ms 1.00, after 80 ms 1.00 (at no lag 1.00)") != std::string::npos, channels == 2)
            << run.out;
        EXPECT_NEAR(Column(run.out, "bass ratio:", 0), 1.0, 0.1) << run.out;
        EXPECT_NEAR(Column(run.out, "octave levels, dB of the whole:", 7), -15.3, 1.0) << "the 1 kHz band" << run.out;
    }
}

TEST(Commands, BenchPutsModulesSideBySide)
{
    Scratch scratch;
    const ToolResult run = scratch.Run({"bench", "--seconds", "0.2", "--plugin", CORVALEN_MODULE});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_GT(Column(run.out, "built-in", 0), 0.0) << run.out;
    EXPECT_GT(Column(run.out, "CorvalenVST.so", 3), 0.0) << run.out;
}

// The numbers of each row of the instance table that names this module:
// instances, ns per frame per instance, ratio to one instance, x realtime.
std::vector<std::vector<double>> InstanceRows(const std::string& out, const std::string& module)
{
    std::vector<std::vector<double>> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        if (!(words >> name) || name != module)
            continue;
        std::vector<double> numbers;
        for (double x; words >> x;)
            numbers.push_back(x);
        rows.push_back(numbers);
    }
    return rows;
}

TEST(Commands, BenchSetsManyInstancesAgainstOne)
{
    Scratch scratch;
    const ToolResult run = scratch.Run({"bench", "--seconds", "0.1", "--instances", "4,2,4", "--plugin", CORVALEN_MODULE});
    ASSERT_EQ(run.status, 0) << run.err;
    // One instance is measured even when not asked for, and comes first:
    // every ratio is to it.
    for (const char* module : {"built-in", "CorvalenVST.so"}) {
        const auto rows = InstanceRows(run.out, module);
        ASSERT_EQ(rows.size(), 3u) << run.out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 4u) << run.out;
            EXPECT_EQ(rows[i][0], (std::vector<double>{1, 2, 4})[i]) << run.out;
            EXPECT_GT(rows[i][1], 0.0) << run.out;
            // The ratio is worked out before the times are rounded to 0.1 ns
            // for the table: each rounding may move the quotient of the
            // printed times by up to 0.05 ns over the time.
            const double rounding = 0.005 + rows[i][2] * (0.05 / rows[i][1] + 0.05 / rows[0][1]);
            EXPECT_NEAR(rows[i][2], rows[i][1] / rows[0][1], rounding) << run.out;
        }
        EXPECT_EQ(rows[0][2], 1.0) << run.out;
    }
}

TEST(Commands, DemoWritesItsFilesAndReportsTheDecay)
{
    Scratch scratch;
    const ToolResult run = scratch.Run({"demo", "out"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"dry.wav", "wet.wav", "ir.wav"})
        EXPECT_GT(std::filesystem::file_size(scratch.Path(std::string("out/") + name)), 100000u) << name;
    EXPECT_TRUE(IsPng(scratch.Path("out/ir.png")));
    const double t30 = Column(run.out, "  broadband", 2);
    EXPECT_NEAR(t30, 3.7, 0.3) << run.out;
    EXPECT_NEAR(Column(run.out, "   48000 Hz: broadband T30", 0), t30, 0.05 * t30) << run.out;
    EXPECT_NEAR(Column(run.out, "   96000 Hz: broadband T30", 0), t30, 0.05 * t30) << run.out;
}

} // namespace
} // namespace corvalen::cli::test
