// corvalen render against the module driven directly through the host
// library: the same input and calls must give the same samples.

#include "tests/cli/ToolRun.h"

#include "formats/vst2/PluginEntry.h"
#include "cli/SoundFile.h"

#include "hosts/vst2/Host.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvalen::cli::test {
namespace {

// Serves both as the block size of the host run and as the length of the final stretch that the
// tail test measures.
constexpr int kBlock = 512;

// What a host gets from the module: rate, block size, parameters in index
// order, switched on, then blocks of input followed by silence.
analysis::Audio ThroughHost(vst2::Effect& fx, const analysis::Audio& input, double tailSeconds, const std::vector<std::pair<int, float>>& parameters)
{
    // Rate and block size go in before resume, because resume is where the module rebuilds its
    // engine for the rate.
    fx.setSampleRate(static_cast<float>(input.sampleRate));
    fx.setBlockSize(kBlock);
    for (const auto& [index, value] : parameters)
        fx.setParameter(index, value);
    fx.resume();
    fx.dispatch(vst2::effStartProcess);

    // Rounding the tail to the nearest frame keeps a product that falls just short of a whole
    // number from losing one. With 1.3 s of input at 48 kHz and a 1.5 s tail this is 62400 + 72000
    // = 134400 frames.
    const std::size_t frames = input.Frames() + static_cast<std::size_t>(std::llround(tailSeconds * input.sampleRate));
    analysis::Audio output;
    output.sampleRate = input.sampleRate;
    output.channels.assign(2, std::vector<float>(frames));
    std::vector<float> left(kBlock), right(kBlock);
    for (std::size_t start = 0; start < frames; start += kBlock) {
        // The last block may be short: 134400 frames make 262 full blocks and one of 256. The cap
        // also keeps the module from writing past the end of the output, since it writes there
        // directly.
        const int count = static_cast<int>(std::min<std::size_t>(kBlock, frames - start));
        for (int n = 0; n < count; ++n) {
            const bool inside = start + n < input.Frames();
            // With a mono input front() and back() are the same channel, so both inputs get it.
            // The switch to silence is decided per frame, as the input may end inside a block.
            left[n] = inside ? input.channels.front()[start + n] : 0.0f;
            right[n] = inside ? input.channels.back()[start + n] : 0.0f;
        }
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {output.channels[0].data() + start, output.channels[1].data() + start};
        fx.processReplacing(inputs, outputs, count);
    }
    return output;
}

TEST(Render, FloatWavEqualsTheModuleThroughTheHostSampleForSample)
{
    Scratch scratch;
    // 48 kHz, so the module's resume must rebuild its engine for the rate.
    const analysis::Audio input = NoiseBursts(48000, 2, 1.3, 0.5f);
    WriteAudio(scratch.Path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // Mixes the ways of setting a parameter on purpose: a separate value, a value after "=", and
    // --param with a name. The --tail option is the length of the tail in seconds, while the
    // parameter Tail is a level and is set through --param.
    const ToolResult run = scratch.Run({"render", "in.wav", "out.wav", "--time", "0.2", "--size=0.3", "--param", "Tail=0.7",
                                        "--damp", "0.4", "--tail", "1.5", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FileFormat(scratch.Path("out.wav")), SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    vst2::Effect fx(&CorvalenPluginMain);
    // The same four settings by index: 0 is Size, 1 Time, 2 Damp and 7 Tail. The comparison below
    // is exact, so the tool must turn its text into these same floats; parameters not listed stay
    // as the module starts them.
    const analysis::Audio expected = ThroughHost(fx, input, 1.5, {{0, 0.3f}, {1, 0.2f}, {2, 0.4f}, {7, 0.7f}});
    ExpectSameSound(expected, ReadAudio(scratch.Path("out.wav")));
}

TEST(Render, ModuleFileGivesWhatTheBuiltInGivesAndMonoFeedsBothInputs)
{
    Scratch scratch;
    const analysis::Audio mono = NoiseBursts(44100, 1, 0.6, 0.5f);
    analysis::Audio stereo = mono;
    stereo.channels.push_back(mono.channels.front());
    WriteAudio(scratch.Path("mono.wav"), mono, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    WriteAudio(scratch.Path("stereo.wav"), stereo, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // Three renders that should agree: mono through the built-in module, the same signal as two
    // equal channels, and that stereo file again through the module loaded from its file.
    ASSERT_EQ(scratch.Run({"render", "mono.wav", "a.wav", "--tail", "0.5", "-q"}).status, 0);
    ASSERT_EQ(scratch.Run({"render", "stereo.wav", "b.wav", "--tail", "0.5", "-q"}).status, 0);
    ASSERT_EQ(scratch.Run({"render", "stereo.wav", "c.wav", "--tail", "0.5", "-q", "--plugin", CORVALEN_MODULE}).status, 0);

    const analysis::Audio a = ReadAudio(scratch.Path("a.wav"));
    EXPECT_EQ(a.channels.size(), 2u);
    ExpectSameSound(ReadAudio(scratch.Path("b.wav")), a);
    ExpectSameSound(ReadAudio(scratch.Path("b.wav")), ReadAudio(scratch.Path("c.wav")));
}

TEST(Render, TailRunsUntilTheOutputFallsBelowMinus90DbfsOrKeepsTheInputLength)
{
    Scratch scratch;
    const analysis::Audio input = NoiseBursts(44100, 2, 0.5, 0.9f);
    WriteAudio(scratch.Path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

    // A tail of 0 is not the same as leaving the option out: it holds the output to the input's
    // length, whereas the run below lets the level decide.
    ASSERT_EQ(scratch.Run({"render", "in.wav", "none.wav", "--tail", "0", "-q"}).status, 0);
    EXPECT_EQ(ReadAudio(scratch.Path("none.wav")).Frames(), input.Frames());

    const ToolResult run = scratch.Run({"render", "in.wav", "auto.wav"});
    ASSERT_EQ(run.status, 0) << run.err;
    const analysis::Audio out = ReadAudio(scratch.Path("auto.wav"));
    // Asks for more than a second of tail, and as an ASSERT it also guarantees that the
    // subtraction of kBlock below cannot wrap around.
    ASSERT_GT(out.Frames(), input.Frames() + 44100u);
    // -90 dBFS as a linear amplitude: 10 to the power -4.5, about 0.0000316.
    const float floor = std::pow(10.0f, -90.0f / 20.0f);
    float lastBlockPeak = 0.0f;
    for (const auto& channel : out.channels)
        for (std::size_t n = out.Frames() - kBlock; n < out.Frames(); ++n)
            lastBlockPeak = std::max(lastBlockPeak, std::fabs(channel[n]));
    // Cut right after the last block that still reached the floor.
    EXPECT_GE(lastBlockPeak, floor);
    // A factor of 100 is 40 dB, so the last block must peak below -50 dBFS. This catches a render
    // that stops while the reverb is still plainly sounding.
    EXPECT_LT(lastBlockPeak, 100.0f * floor);
    EXPECT_NE(run.out.find("Time"), std::string::npos) << "the parameters are listed as a host shows them";
    EXPECT_NE(run.out.find("3.699 seconds"), std::string::npos) << run.out;
}

struct RoundTrip {
    const char* input;
    int inputFormat;
    const char* output;
    int expectedFormat;
};

class IntegerRoundTrip : public testing::TestWithParam<RoundTrip> {};

void PrintTo(const RoundTrip& trip, std::ostream* out)
{
    *out << trip.input << " to " << trip.output;
}

// Dry and wet at 0 dB on a near full-scale input overshoot full scale: the
// file must hold the extremes there, never a wrapped-around sign.
TEST_P(IntegerRoundTrip, KeepsTheFormatAndClipsInsteadOfWrapping)
{
    const RoundTrip trip = GetParam();
    Scratch scratch;
    const analysis::Audio input = NoiseBursts(44100, 2, 0.6, 0.98f);
    WriteAudio(scratch.Path(trip.input), input, trip.inputFormat);
    // The reference is fed what the file holds, not the generated noise: storing 0.98 level floats
    // as 16 or 24 bit integers rounds them, and the tool sees only the rounded samples.
    const analysis::Audio stored = ReadAudio(scratch.Path(trip.input));

    const ToolResult run = scratch.Run({"render", trip.input, trip.output, "--dry", "1", "--wet", "1", "--tail", "0.3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FileFormat(scratch.Path(trip.output)), trip.expectedFormat);
    EXPECT_NE(run.err.find("corvalen: warning: the output goes above full scale and is clipped"), std::string::npos) << run.err;

    vst2::Effect fx(&CorvalenPluginMain);
    // Indices 4 and 5 are Dry and Wet; a normalized 1.0 is the top of their range, 0 dB.
    const analysis::Audio expected = ThroughHost(fx, stored, 0.3, {{4, 1.0f}, {5, 1.0f}});
    const analysis::Audio actual = ReadAudio(scratch.Path(trip.output));
    ASSERT_EQ(actual.Frames(), expected.Frames());
    int overshoots = 0;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t n = 0; n < expected.Frames(); ++n) {
            // The reference is float and keeps its overshoots, so it is clamped here. A sample of
            // 1.3 must come back near 1.0; had it wrapped it would be near -0.7 and fail the check
            // below.
            const float want = std::clamp(expected.channels[c][n], -1.0f, 1.0f);
            overshoots += std::fabs(expected.channels[c][n]) > 1.0f;
            // Two steps of 16 bit leave room for rounding and for full scale itself, as the
            // largest positive 16 bit sample is 32767/32768. The 24 bit case is held to the same
            // bound.
            ASSERT_NEAR(actual.channels[c][n], want, 2.0f / 32768.0f) << "channel " << c << " frame " << n;
        }
    EXPECT_GT(overshoots, 100) << "the case must go past full scale to show clipping";
}

// The last row changes container: AIFF follows from the output's name, while the 24 bit depth is
// carried over from the FLAC input.
INSTANTIATE_TEST_SUITE_P(Formats, IntegerRoundTrip,
                         testing::Values(RoundTrip{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                         RoundTrip{"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                                         RoundTrip{"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24}),
                         [](const auto& info) {
                             // Builds names such as flac24_to_aiff from the extensions, leaving
                             // out the dots because GoogleTest allows only letters, digits and
                             // underscores here. strchr must find a dot, so each file name in the
                             // table needs one.
                             const RoundTrip& t = info.param;
                             const char* bits = (t.expectedFormat & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 ? "16" : "24";
                             return std::string(std::strchr(t.input, '.') + 1) + bits + "_to_" + (std::strchr(t.output, '.') + 1);
                         });

} // namespace
} // namespace corvalen::cli::test
