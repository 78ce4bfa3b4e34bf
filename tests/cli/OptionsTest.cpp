// Options as a first session meets them: --tail with one meaning in every
// command, a program that is already current, module files by bare name,
// the version, the usage, and what the messages say and where they go.

#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

namespace corvalen::cli::test {
namespace {

// Drives the tool through what a new user tries first and checks the files it writes and what goes
// to standard output and to standard error. The tail rows join two results of one run: the frame
// count of out.wav and the level printed in the parameter list. The program and module tests
// render the same input in different ways and expect the same samples. The remaining tests read
// text alone or nearly so, and the last one needs a pseudo-terminal to see any progress.
struct TailCase {
    const char* what;
    std::vector<std::string> args;
    // The exact length of out.wav: the input's frames plus the tail's, or for ir the impulse plus
    // the tail.
    std::size_t frames;
    double tailLevelDb; // the Tail parameter as listed
};

class OneMeaningOfTail : public testing::TestWithParam<TailCase> {};

void PrintTo(const TailCase& c, std::ostream* out)
{
    *out << c.what;
}

TEST_P(OneMeaningOfTail, IsTheLengthInEveryCommandAndTheLevelOnlyThroughParam)
{
    const TailCase c = GetParam();
    Scratch scratch;
    // At 44100 Hz, 0.2 s are the 8820 frames the render rows count on; the ir rows leave the file
    // unused.
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.2, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const ToolResult run = scratch.Run(c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAudio(scratch.Path("out.wav")).Frames(), c.frames);
    // Read from the printed list, so a row must not pass -q, which would leave standard output
    // empty.
    EXPECT_NEAR(Column(run.out, "  Tail", 0), c.tailLevelDb, 1e-3) << run.out;
}

// 250ms is 0.25 * 44100 = 11025 frames. With --tail, ir writes one frame for the impulse and then
// the tail, 1 + 22050, while --seconds sets the whole length, 22050. The level rows set the
// parameter to 0.5, listed as -45 dB, without changing the length, and take its name in either
// case.
INSTANTIATE_TEST_SUITE_P(
    Commands, OneMeaningOfTail,
    testing::Values(TailCase{"RenderSeconds", {"render", "in.wav", "out.wav", "--tail", "0.5"}, 8820 + 22050, 0.0},
                    TailCase{"RenderWithUnit", {"render", "in.wav", "out.wav", "--tail", "0.5s"}, 8820 + 22050, 0.0},
                    TailCase{"RenderMilliseconds", {"render", "in.wav", "out.wav", "--tail=250ms"}, 8820 + 11025, 0.0},
                    TailCase{"RenderTailLevel", {"render", "in.wav", "out.wav", "--tail", "0", "--param", "tail=0.5"}, 8820, -45.0},
                    TailCase{"IrSeconds", {"ir", "out.wav", "--tail", "0.5"}, 1 + 22050, 0.0},
                    TailCase{"IrWithUnit", {"ir", "out.wav", "--tail", "500ms"}, 1 + 22050, 0.0},
                    TailCase{"IrWholeLength", {"ir", "out.wav", "--seconds", "0.5s"}, 22050, 0.0},
                    TailCase{"IrTailLevel", {"ir", "out.wav", "--tail", "0.5", "--param", "Tail=0.5"}, 1 + 22050, -45.0}),
    [](const auto& info) { return std::string(info.param.what); });

void ExpectSameFile(const std::string& a, const std::string& b)
{
    // Adds both paths to any failure raised inside the comparison, which by itself sees samples
    // and no names.
    SCOPED_TRACE(a + " and " + b);
    ExpectSameSound(ReadAudio(a), ReadAudio(b));
}

// All sixteen programs hold the same values; choosing program 0, current
// from the start, must not re-tune anything.
TEST(Program, ChoosingTheCurrentOneSoundsLikeChoosingNone)
{
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.4, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(scratch.Run({"render", "in.wav", "none.wav", "--tail", "1", "-q"}).status, 0);
    // The second list loads the module from its file, so it also shows that this sounds like the
    // built-in one, which rendered none.wav.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--program", "0"},
                                                  {"--program", "0", "--plugin", CORVALEN_MODULE}}) {
        // Built anew for each pass, since the extra options are appended and would pile up.
        std::vector<std::string> args = {"render", "in.wav", "zero.wav", "--tail", "1", "-q"};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolResult run = scratch.Run(args);
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectSameFile(scratch.Path("none.wav"), scratch.Path("zero.wav"));
    }
    const ToolResult info = scratch.Run({"info"});
    EXPECT_NE(info.out.find("programs: 16, current 0; all 16 hold the same values"), std::string::npos) << info.out;
}

// The loader searches the library path for a name without a slash; a user
// means the file in the working directory.
TEST(Plugin, ABareFileNameIsTheFileInTheWorkingDirectory)
{
    Scratch scratch;
    // Puts the module beside the input, so that the bare name has a file in the working directory
    // to refer to.
    std::filesystem::copy_file(CORVALEN_MODULE, scratch.Path("CorvalenVST.so"));
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.3, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The built-in module's render is the reference: a name that led to some other library would
    // fail to load or sound different.
    ASSERT_EQ(scratch.Run({"render", "in.wav", "builtin.wav", "--tail", "0.5", "-q"}).status, 0);
    const ToolResult render = scratch.Run({"render", "in.wav", "module.wav", "--tail", "0.5", "-q", "--plugin", "CorvalenVST.so"});
    ASSERT_EQ(render.status, 0) << render.err;
    ExpectSameFile(scratch.Path("builtin.wav"), scratch.Path("module.wav"));
    // The other commands are judged by exit status alone; the short lengths keep them quick.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "--plugin", "CorvalenVST.so"},
                                                 {"ir", "ir.wav", "-q", "--tail", "0.1", "--plugin", "CorvalenVST.so"},
                                                 {"bench", "--seconds", "0.1", "--plugin", "CorvalenVST.so"}}) {
        const ToolResult run = scratch.Run(args);
        EXPECT_EQ(run.status, 0) << args.front() << ": " << run.err;
    }
}

TEST(Version, BothFlagsPrintItOnStandardOutput)
{
    Scratch scratch;
    for (const char* flag : {"-V", "--version"}) {
        const ToolResult run = scratch.Run({flag});
        EXPECT_EQ(run.status, 0) << flag;
        EXPECT_EQ(run.out, "corvalen 0.1\n") << flag;
    }
}

TEST(Usage, ABareCorvalenPrintsItOnStandardErrorAsAUsageError)
{
    Scratch scratch;
    const ToolResult run = scratch.Run({});
    EXPECT_EQ(run.status, 2);
    // Nothing may go to standard output, where a command further along a pipe would take it for a
    // result.
    EXPECT_EQ(run.out, "");
    for (const char* text : {"Usage: corvalen", "render", "analyze", "Exit status"})
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
}

struct MessageCase {
    const char* what;
    int channels;
    double seconds;
    const char* inputLine; // what the first line says of the input
    // Whether the note on mono input must appear; false means that it must be absent.
    bool monoNote;
};

class Summary : public testing::TestWithParam<MessageCase> {};

void PrintTo(const MessageCase& c, std::ostream* out)
{
    *out << c.what;
}

TEST_P(Summary, SaysHowLongAndHowManyChannels)
{
    const MessageCase c = GetParam();
    Scratch scratch;
    // One millisecond is 44.1 frames, so the file holds 44, or 0.998 ms, which is still printed as
    // 1.00 ms.
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, c.channels, c.seconds, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const ToolResult run = scratch.Run({"render", "in.wav", "out.wav", "--tail", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.inputLine), std::string::npos) << run.out;
    // Compares two truth values, so a missing note on mono input and a stray one on stereo both
    // fail.
    EXPECT_EQ(run.out.find("the mono input was rendered to stereo") != std::string::npos, c.monoNote) << run.out;
    EXPECT_EQ(ReadAudio(scratch.Path("out.wav")).channels.size(), 2u);
}

// One row for each way of printing a length, all with three significant digits: milliseconds,
// parts of a second (0.250 s) and longer (1.50 s).
INSTANTIATE_TEST_SUITE_P(Inputs, Summary,
                         testing::Values(MessageCase{"OneMillisecondMono", 1, 0.001, ", 1 ch, 44100 Hz, 1.00 ms\n", true},
                                         MessageCase{"ShortStereo", 2, 0.25, ", 2 ch, 44100 Hz, 0.250 s\n", false},
                                         MessageCase{"LongerMono", 1, 1.5, ", 1 ch, 44100 Hz, 1.50 s\n", true}),
                         [](const auto& info) { return std::string(info.param.what); });

// A warning says the output is not what was asked for: it must reach the
// user with -q and with standard output sent elsewhere.
TEST(Warnings, GoToStandardErrorQuietOrNot)
{
    Scratch scratch;
    // The input is already close to full scale, so adding the wet sound to a dry one at gain 1
    // takes the sum above it.
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.3, 0.98f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    for (const bool quiet : {false, true}) {
        std::vector<std::string> args = {"render", "in.wav", "out.wav", "--dry", "1", "--wet", "1", "--tail", "0.2"};
        if (quiet)
            args.push_back("-q");
        const ToolResult run = scratch.Run(args);
        // A warning leaves the exit status at 0, as the file is still written.
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("corvalen: warning: the output goes above full scale"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
        // Standard output must be empty with -q and not without it. This shows that -q took effect
        // in the very run whose warning still came through.
        EXPECT_EQ(run.out.empty(), quiet) << run.out;
    }
}

// Progress shows only on a terminal: the tool runs under script(1) with its
// standard error on a pseudo-terminal and standard output in a file.
TEST(Progress, AGivenTailCountsTowardsItsLengthInsteadOfAFloor)
{
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.2, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The single quotes keep the outer shell from expanding $CORVALEN; the shell that script
    // starts does so, and needs it in its environment. There, >/dev/null takes away the tool's
    // standard output but not its standard error, which goes to the pseudo-terminal and from there
    // to script's own standard output. That is why the progress is looked for in out and not in
    // err. The -e flag passes on the tool's exit status.
    const ToolResult fixed = scratch.Shell("script -qec '\"$CORVALEN\" render in.wav out.wav --tail 900 >/dev/null' /dev/null");
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_NE(fixed.out.find("reverb tail "), std::string::npos) << fixed.out;
    // The total is the 900 given with --tail, which also makes the render long enough for progress
    // to be shown.
    EXPECT_NE(fixed.out.find(" of 900.0 s"), std::string::npos) << fixed.out;
    EXPECT_EQ(fixed.out.find("stops below"), std::string::npos) << fixed.out;
}

} // namespace
} // namespace corvalen::cli::test
