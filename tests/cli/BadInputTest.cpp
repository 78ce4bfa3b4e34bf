// Input the tool must refuse instead of turning into numbers: samples that
// are not finite, and sounds that are not decaying responses given to
// analyze. And the responses it must still measure.

#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace corvalen::cli::test {
namespace {

struct NonFinite {
    const char* what;
    const char* command;
    float value;
    std::size_t frame;
    int channel; // from 0
    const char* message;
};

class NonFiniteInput : public testing::TestWithParam<NonFinite> {};

void PrintTo(const NonFinite& c, std::ostream* out)
{
    *out << c.what;
}

TEST_P(NonFiniteInput, IsRefusedWhereItFirstSitsAndLeavesNoFile)
{
    const NonFinite c = GetParam();
    Scratch scratch;
    // Past the first 65536-frame chunk too, so the frame count carries over.
    analysis::Audio input = NoiseBursts(44100, 2, 2.0, 0.5f);
    input.channels[c.channel][c.frame] = c.value;
    input.channels[1 - c.channel][c.frame + 3] = c.value; // a later one is not the one named
    WriteAudio(scratch.Path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::vector<std::string> before = scratch.Files();

    const ToolResult run = std::string(c.command) == "render" ? scratch.Run({"render", "in.wav", "out.wav"})
                                                              : scratch.Run({"analyze", "in.wav", "--plot", "out.png"});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(scratch.Files(), before);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Samples, NonFiniteInput,
    testing::Values(NonFinite{"RenderNaNFirstFrame", "render", kNaN, 0, 0, "in.wav: holds NaN at frame 0 (counting from 0), channel 1"},
                    NonFinite{"RenderInfinityLater", "render", kInf, 70000, 1, "holds +infinity at frame 70000 (counting from 0), channel 2"},
                    NonFinite{"RenderMinusInfinity", "render", -kInf, 1234, 0, "holds -infinity at frame 1234 (counting from 0), channel 1"},
                    NonFinite{"AnalyzeNaN", "analyze", kNaN, 50000, 1, "holds NaN at frame 50000 (counting from 0), channel 2"}),
    [](const auto& info) { return std::string(info.param.what); });

constexpr double kRate = 44100.0;

analysis::Audio Silence(int channels, double seconds)
{
    analysis::Audio audio;
    audio.sampleRate = kRate;
    audio.channels.assign(channels, std::vector<float>(static_cast<std::size_t>(seconds * kRate), 0.0f));
    return audio;
}

// Stereo white noise falling 60 dB in t60, over a steady floor (an
// amplitude; 0 for none), from a fixed seed.
analysis::Audio DecayingWhite(double seconds, double t60, double floor, std::uint32_t state)
{
    analysis::Audio audio = Silence(2, seconds);
    for (std::size_t n = 0; n < audio.Frames(); ++n)
        for (auto& channel : audio.channels) {
            state = state * 1664525u + 1013904223u;
            const double white = static_cast<double>(state) / 4294967296.0 - 0.5;
            channel[n] = static_cast<float>(white * (std::pow(10.0, -3.0 * n / kRate / t60) + floor));
        }
    return audio;
}

// Tones of a few seconds, each with its own level in dB: a phrase of music
// as far as levels go.
analysis::Audio Phrase(const std::vector<double>& levelsDb, double noteSeconds)
{
    analysis::Audio audio = Silence(2, noteSeconds * static_cast<double>(levelsDb.size()));
    const auto noteFrames = static_cast<std::size_t>(noteSeconds * kRate);
    for (std::size_t n = 0; n < audio.Frames(); ++n) {
        const std::size_t note = n / noteFrames;
        const double gain = std::pow(10.0, levelsDb[note] / 20.0);
        const double hz = 220.0 * std::pow(2.0, static_cast<double>(note % 5) / 4.0);
        const double attack = std::min(1.0, static_cast<double>(n % noteFrames) / 200.0);
        for (auto& channel : audio.channels)
            channel[n] = static_cast<float>(0.5 * gain * attack * std::sin(2.0 * std::numbers::pi * hz * n / kRate));
    }
    return audio;
}

analysis::Audio Sine(int channels, double seconds)
{
    analysis::Audio audio = Silence(channels, seconds);
    for (auto& channel : audio.channels)
        for (std::size_t n = 0; n < channel.size(); ++n)
            channel[n] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * n / kRate));
    return audio;
}

struct NotADecay {
    const char* what;
    analysis::Audio audio;
    const char* message;
};

class AnalyzeRefuses : public testing::TestWithParam<NotADecay> {};

void PrintTo(const NotADecay& c, std::ostream* out)
{
    *out << c.what;
}

TEST_P(AnalyzeRefuses, WhatIsNotADecayingResponseWithAReasonInsteadOfNumbers)
{
    const NotADecay& c = GetParam();
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), c.audio, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    const ToolResult run = scratch.Run({"analyze", "in.wav", "--plot", "in.png"});
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "no numbers at all";
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("in.png")));
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, AnalyzeRefuses,
    testing::Values(NotADecay{"LoudestInTheMiddle", Phrase({-12, -6, -9, 0, -3, -8, -12, -20}, 0.5), "its loudest moment comes "},
                    NotADecay{"LoudAtOnceThenLouderAgain", Phrase({0, -20, -24, -26, -8, -22, -25, -28}, 0.5), "its level rises again by"},
                    NotADecay{"SteadySine", Sine(2, 2.0), "its level falls only"},
                    NotADecay{"Silence", Silence(2, 1.0), "it is silent"},
                    NotADecay{"SixChannels", Sine(6, 1.0), "has 6 channels; only mono and stereo"}),
    [](const auto& info) { return std::string(info.param.what); });

// A rendered response, normalized and stored at 16 bits with a second of
// digital silence after it as an editor leaves it, and recorded-style noise decaying into a
// floor: all are measured, and the range stays that of the sound.
TEST(AnalyzeMeasures, ResponsesEvenWithSilenceOrNoiseAfterThem)
{
    Scratch scratch;
    ASSERT_EQ(scratch.Run({"ir", "ir.wav", "-q", "--dry", "0"}).status, 0);
    analysis::Audio ir = ReadAudio(scratch.Path("ir.wav"));
    const float peak = Peak(ir);
    for (auto& channel : ir.channels) {
        for (float& x : channel)
            x *= 0.9f / peak;
        channel.resize(channel.size() + static_cast<std::size_t>(kRate), 0.0f);
    }
    WriteAudio(scratch.Path("ir16.wav"), ir, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

    const analysis::Audio noisy = DecayingWhite(4.0, 1.2, 1e-3, 1);
    WriteAudio(scratch.Path("noisy.wav"), noisy, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    for (const char* file : {"ir.wav", "ir16.wav", "noisy.wav"}) {
        const ToolResult run = scratch.Run({"analyze", file});
        ASSERT_EQ(run.status, 0) << file << ": " << run.err;
        const double range = Column(run.out, "  broadband", 3);
        EXPECT_GT(range, 40.0) << file << "\n" << run.out;
        EXPECT_LT(range, 150.0) << file << "\n" << run.out;
        EXPECT_GT(Column(run.out, "  broadband", 2), 1.0) << file << ": a T30\n" << run.out;
    }
}

// A capture cut 47 dB down its decay (T60 0.5 s, cut at 0.39 s), and the
// same with 1.6 s of silence after it: `analyze` measures both on what they
// hold.
TEST(AnalyzeMeasures, ADecayCutShortWithOrWithoutSilenceAfterIt)
{
    Scratch scratch;
    analysis::Audio cut = DecayingWhite(0.39, 0.5, 0.0, 7);
    WriteAudio(scratch.Path("cut.wav"), cut, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (auto& channel : cut.channels)
        channel.resize(channel.size() + static_cast<std::size_t>(1.6 * kRate), 0.0f);
    WriteAudio(scratch.Path("cut-silence.wav"), cut, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    for (const char* file : {"cut.wav", "cut-silence.wav"}) {
        const ToolResult run = scratch.Run({"analyze", file});
        ASSERT_EQ(run.status, 0) << file << ": " << run.err;
        EXPECT_NEAR(Column(run.out, "  broadband", 2), 0.5, 0.05) << file << ": T30\n" << run.out;
        EXPECT_GT(Column(run.out, "  broadband", 3), 40.0) << file << ": range\n" << run.out;
        EXPECT_EQ(run.out.find("note:"), std::string::npos) << file << "\n" << run.out;
    }
}

} // namespace
} // namespace corvalen::cli::test
