// Output formats: encodings that cannot carry over (MP3 into WAV), sizes
// asked for with --bits and --float, and integer samples that are rounded,
// not truncated, with TPDF dither at 16 bits unless turned off.

#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>

namespace corvalen::cli::test {
namespace {

// Renders one generated input per table row and checks the stored format of the result, or that
// the request is refused and writes nothing. The later tests look at the sample values: they pass
// a known signal through at unity gain, or render a reverb tail in float as the reference, and
// measure how far the stored integers lie from the exact values. Those differences are counted in
// quantization steps, so the same limits hold for 16 and 24 bits. The comparisons go by index,
// which needs the output to line up with the reference frame for frame.
struct FormatCase {
    const char* what;
    const char* input;
    // A libsndfile format word, container and encoding combined; the input is written with it and
    // then checked against it.
    int inputFormat;
    const char* output;
    // Added after the arguments common to all rows, which already include --tail 0.2.
    std::vector<std::string> options;
    // Zero is free for this use because a real libsndfile format has a nonzero container part.
    int expected; // 0: a usage error
};

class OutputFormats : public testing::TestWithParam<FormatCase> {};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.what;
}

TEST_P(OutputFormats, HoldWhatTheContainerCanOrAreRefused)
{
    const FormatCase c = GetParam();
    Scratch scratch;
    WriteAudio(scratch.Path(c.input), NoiseBursts(44100, 2, 0.5, 0.5f), c.inputFormat);
    // Makes sure the input really has the encoding the row is about; otherwise a row on MP3
    // fallback could pass or fail for another reason.
    ASSERT_EQ(FileFormat(scratch.Path(c.input)), c.inputFormat);
    std::vector<std::string> args = {"render", c.input, c.output, "--tail", "0.2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolResult run = scratch.Run(args);
    // Refusals end here: there is no output whose format or sound could be read.
    if (c.expected == 0) {
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("corvalen: "), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(scratch.Path(c.output)));
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole format word is compared, so the right encoding in the wrong container fails too.
    EXPECT_EQ(FileFormat(scratch.Path(c.output)), c.expected);
    const analysis::Audio out = ReadAudio(scratch.Path(c.output));
    // Half a second of input and 0.2 s of tail make 0.7 * 44100 = 30870 frames, and the limit is
    // 26460. The slack is there because lossy coders can change the frame count.
    EXPECT_GT(out.Frames(), 0.6 * 44100);
    // A silent file of the right format and length would pass the checks above.
    EXPECT_GT(Peak(out), 0.1f) << "the sound went through";
}

constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// A lossy source has no sample size to keep, so WAV falls back to float and FLAC, which has no
// float encoding, to 24 bits. A 16-bit source keeps its size even across containers, as from WAV
// to AIFF. The rows ending in 0 ask for an encoding the container is refused, for a size other
// than 16, 24 or 32, or for two encodings at once.
INSTANTIATE_TEST_SUITE_P(
    Table, OutputFormats,
    testing::Values(
        FormatCase{"Mp3ToWavFallsBackToFloat", "in.mp3", kMp3, "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        FormatCase{"Mp3ToFlacFallsBackTo24Bits", "in.mp3", kMp3, "out.flac", {}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        FormatCase{"Mp3ToMp3", "in.mp3", kMp3, "out.mp3", {}, kMp3},
        FormatCase{"Mp3To16BitWav", "in.mp3", kMp3, "out.wav", {"--bits", "16"}, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{"WavToMp3", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.mp3", {}, kMp3},
        FormatCase{"VorbisToWav", "in.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "out.wav", {}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        FormatCase{"Wav16KeepsItsSize", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.aiff", {}, SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        FormatCase{"Bits24", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {"--bits", "24"}, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        FormatCase{"Bits32", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {"--bits=32"}, SF_FORMAT_WAV | SF_FORMAT_PCM_32},
        FormatCase{"Float", "in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "out.caf", {"--float"}, SF_FORMAT_CAF | SF_FORMAT_FLOAT},
        FormatCase{"FlacBits16", "in.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, "out.flac", {"--bits", "16"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        FormatCase{"FlacCannotHold32Bits", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.flac", {"--bits", "32"}, 0},
        FormatCase{"FlacCannotHoldFloat", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.flac", {"--float"}, 0},
        FormatCase{"Mp3CannotHold16Bits", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.mp3", {"--bits", "16"}, 0},
        FormatCase{"BitsOnlyThree", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {"--bits", "20"}, 0},
        FormatCase{"BitsOrFloat", "in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "out.wav", {"--bits", "24", "--float"}, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Dry only at unity gain: the output is the input, so every output sample
// can be set against the exact value it stands for.
const std::vector<std::string> kIdentity = {"--dry", "1", "--wet", "0", "--tail", "0"};

// A slow sine a few steps high: most of its values fall between steps.
analysis::Audio QuietSine(double steps)
{
    analysis::Audio audio;
    audio.sampleRate = 44100.0;
    // Two channels of 200000 frames give the 400000 samples that the statistics below count on.
    audio.channels.assign(2, std::vector<float>(200000));
    for (std::size_t n = 0; n < audio.Frames(); ++n) {
        // The height is given in 16-bit steps whatever the output size: 3.3 steps here are 3.3 *
        // 256 = 844.8 steps at 24 bits.
        audio.channels[0][n] = static_cast<float>(steps / 32768.0 * std::sin(2.0 * std::numbers::pi * 31.0 * n / 44100.0));
        // Another frequency and phase than on the left, so that swapped or duplicated channels
        // would not match.
        audio.channels[1][n] = static_cast<float>(steps / 32768.0 * std::sin(2.0 * std::numbers::pi * 17.0 * n / 44100.0 + 1.0));
    }
    return audio;
}

// All three values are in steps of the stored size, and largest is a magnitude without sign.
struct ErrorStats {
    double mean = 0.0;
    double variance = 0.0;
    double largest = 0.0;
};

// Output minus exact value, in steps of 2^-(bits-1).
ErrorStats Errors(const analysis::Audio& exact, const analysis::Audio& stored, int bits)
{
    // One step of the stored size becomes 1.0: the factor is 32768 for 16 bits and 8388608 for 24.
    const double scale = std::ldexp(1.0, bits - 1);
    ErrorStats stats;
    double sum = 0.0, squares = 0.0;
    std::size_t count = 0;
    for (std::size_t c = 0; c < exact.channels.size(); ++c)
        for (std::size_t n = 0; n < exact.Frames(); ++n) {
            // The cast makes the subtraction run in double. The indices come from exact, so stored
            // needs at least as many channels and frames.
            const double error = (static_cast<double>(stored.channels[c][n]) - exact.channels[c][n]) * scale;
            sum += error;
            squares += error * error;
            stats.largest = std::max(stats.largest, std::fabs(error));
            ++count;
        }
    // An empty reference would divide zero by zero here, so callers must pass at least one sample.
    stats.mean = sum / static_cast<double>(count);
    // Mean of the squares less the square of the mean: errors of +0.5 and -0.5 in equal number
    // give 0.25 - 0 = 0.25.
    stats.variance = squares / static_cast<double>(count) - stats.mean * stats.mean;
    return stats;
}

TEST(Quantization, WithoutDitherEverySampleIsTheNearestStep)
{
    Scratch scratch;
    const analysis::Audio input = QuietSine(3.3);
    // Written as float, so the file holds the very values in memory and these can serve as the
    // exact ones.
    WriteAudio(scratch.Path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    for (const int bits : {16, 24}) {
        std::vector<std::string> args = {"render", "in.wav", "out.wav", "--bits", std::to_string(bits), "--no-dither", "-q"};
        args.insert(args.end(), kIdentity.begin(), kIdentity.end());
        const ToolResult run = scratch.Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const analysis::Audio out = ReadAudio(scratch.Path("out.wav"));
        const double scale = std::ldexp(1.0, bits - 1);
        // Scaling by a power of two is exact and a 24-bit integer fits a float, so plain equality
        // can be asked for. An input of 2.7 steps must be stored as 3, where truncation would
        // store 2.
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t n = 0; n < input.Frames(); ++n)
                ASSERT_EQ(out.channels[c][n] * scale, std::nearbyint(input.channels[c][n] * scale)) << bits << " bits, frame " << n;
        const ErrorStats errors = Errors(input, out, bits);
        EXPECT_NEAR(errors.mean, 0.0, 0.01) << bits << " bits: truncation would give -0.5";
        EXPECT_LE(errors.largest, 0.5) << bits;
    }
}

TEST(Quantization, DitherAt16BitsIsTriangularUnbiasedAndOnByDefault)
{
    Scratch scratch;
    const analysis::Audio input = QuietSine(3.3);
    WriteAudio(scratch.Path("in.wav"), input, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The size must stay at index 4, where the second run below replaces it, and -q is left out
    // because the summary on standard output is read.
    std::vector<std::string> args = {"render", "in.wav", "out.wav", "--bits", "16"};
    args.insert(args.end(), kIdentity.begin(), kIdentity.end());
    const ToolResult run = scratch.Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Signed 16 bit PCM, TPDF dither"), std::string::npos) << run.out;

    const ErrorStats errors = Errors(input, ReadAudio(scratch.Path("out.wav")), 16);
    // 400000 samples: the mean's own spread is under 0.001 steps.
    EXPECT_NEAR(errors.mean, 0.0, 0.005);
    // Triangular dither (1/6) plus the rounding after it (1/12).
    EXPECT_NEAR(errors.variance, 0.25, 0.01);
    // Triangular dither reaches up to one step either way and the rounding adds up to half a step,
    // hence 1.5. Going beyond 1.0 also rules out uniform dither half a step wide each way, which
    // with rounding ends at 0.5 + 0.5 = 1.0.
    EXPECT_LE(errors.largest, 1.5);
    EXPECT_GT(errors.largest, 1.0) << "no dither was added";

    // At 24 bits the default is plain rounding.
    args[4] = "24";
    // Writes over the same out.wav, whose 16-bit contents have been measured by now.
    ASSERT_EQ(scratch.Run(args).status, 0);
    EXPECT_LE(Errors(input, ReadAudio(scratch.Path("out.wav")), 24).largest, 0.5);
}

// The end of a real reverb tail at 16 bits, set against the same render in
// float: a fading tail must fade to zeros (rounded) or to noise around zero
// (dithered), never to the -1/0 toggling of truncation.
TEST(Quantization, AFadingTailEndsAroundZero)
{
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.3, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::vector<std::string> common = {"render", "in.wav", "--tail", "20", "-q"};
    auto render = [&](const std::string& out, std::vector<std::string> options) {
        std::vector<std::string> args = common;
        // Puts OUT right after IN, so the command reads render, in.wav, OUT, and then the options.
        args.insert(args.begin() + 2, out);
        args.insert(args.end(), options.begin(), options.end());
        return scratch.Run(args).status;
    };
    // The reference for both integer files. Comparing separate renders works because the same
    // input and settings must give the same sound each time.
    ASSERT_EQ(render("float.wav", {"--float"}), 0);
    ASSERT_EQ(render("rounded.wav", {"--bits", "16", "--no-dither"}), 0);
    ASSERT_EQ(render("dithered.wav", {"--bits", "16"}), 0);
    const analysis::Audio exact = ReadAudio(scratch.Path("float.wav"));

    for (const char* name : {"rounded.wav", "dithered.wav"}) {
        const analysis::Audio stored = ReadAudio(scratch.Path(name));
        // Stops here on a mismatch, since the loop below uses one frame index for both files.
        ASSERT_EQ(stored.Frames(), exact.Frames());
        // Where the exact tail lies within two steps of zero.
        double sum = 0.0;
        std::size_t minusOne = 0, plusOne = 0, count = 0;
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t n = 0; n < exact.Frames(); ++n) {
                // Louder samples are skipped: the toggling shows where the signal is smaller than
                // a step or two.
                if (std::fabs(exact.channels[c][n]) * 32768.0 >= 2.0)
                    continue;
                const double step = std::nearbyint(stored.channels[c][n] * 32768.0);
                sum += step - exact.channels[c][n] * 32768.0;
                // The comparison yields 0 or 1, so these two lines count the samples stored one
                // step below and one step above zero.
                minusOne += step == -1.0;
                plusOne += step == 1.0;
                ++count;
            }
        // Without this floor the averages could rest on a handful of samples. The render holds
        // about 2 * 20.3 * 44100 = 1790000 samples, of which more than 100000 must lie near zero.
        ASSERT_GT(count, 100000u) << name << ": the tail must reach the last steps";
        EXPECT_NEAR(sum / static_cast<double>(count), 0.0, 0.02) << name;
        // Truncating downwards turns small negative values into -1 and small positive ones into 0,
        // so one count would grow while the other stayed empty. The two may differ by 5 % of the
        // samples looked at, 5000 in 100000.
        EXPECT_NEAR(static_cast<double>(minusOne), static_cast<double>(plusOne), 0.05 * static_cast<double>(count)) << name;
    }
}

} // namespace
} // namespace corvalen::cli::test
