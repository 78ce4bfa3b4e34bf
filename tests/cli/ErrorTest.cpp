// Each failure a user can run into: its one-line message, its exit status,
// and no output file left behind, not even a temporary one.

#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fstream>

namespace corvalen::cli::test {
namespace {

// Runs the command-line tool on requests it must turn down and checks how it gives up. A table row
// holds the arguments, the expected exit status and the expected text; the parameterized test lays
// out the same inputs in a new scratch directory, lists its files, runs the tool there and
// compares. The inputs must exist before that listing is taken, or they would count as leftovers.
// A second test goes through a shell, because redirection and pipes decide what the tool can learn
// about its standard input.
struct Failure {
    // Becomes the test's name through the lambda at the end of the table, so it must be unique
    // there and hold only letters, digits and underscores, as GoogleTest demands.
    const char* what;
    std::vector<std::string> args;
    // The table uses four values: 2 for a wrong command line, 3 for an input that cannot be used,
    // 4 for an output that cannot be written, 5 for a module that cannot be used.
    int status;
    // Searched for as a substring, so a row may give just the part that names the cause, such as
    // "got '2min'".
    const char* message;
};

class Errors : public testing::TestWithParam<Failure> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Failure;
// without it a failing row would be shown as raw bytes.
void PrintTo(const Failure& failure, std::ostream* out)
{
    *out << failure.what;
}

TEST_P(Errors, OneLineMessageExitStatusAndNoFileLeft)
{
    const Failure failure = GetParam();
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.2, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // A valid sound file, so that its refusal can come from the channel count and not from a
    // failed read.
    WriteAudio(scratch.Path("quad.wav"), NoiseBursts(44100, 4, 0.2, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // tool runs.
    std::ofstream(scratch.Path("text.wav")) << "not a sound file\n";
    // Serves two rows: as an input that is a directory, and as the step in "dir/../in.wav", which
    // would not resolve if dir did not exist.
    std::filesystem::create_directory(scratch.Path("dir"));
    std::filesystem::create_symlink("in.wav", scratch.Path("link.wav"));
    const std::vector<std::string> before = scratch.Files();

    const ToolResult run = scratch.Run(failure.args);
    EXPECT_EQ(run.status, failure.status) << run.err;
    EXPECT_NE(run.err.find(failure.message), std::string::npos) << run.err;
    // rfind with position 0 can match at the very start alone, so this asks that the text begin
    // with the prefix.
    EXPECT_EQ(run.err.rfind("corvalen: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(scratch.Files().size(), before.size()) << "a file was left behind";
}

// Names a module whose rows expect "not a VST 2 effect", while a file that is missing or no
// library expects "cannot load".
const std::string kNull = NULL_MODULE;

// The three OutIsIn rows reach one file by its name, through a directory and through a link, so
// comparing path strings would catch just the first. "nan" has a row of its own because it fails
// every ordered comparison: a check for "below 0 or above 3600" would let it pass. "-1s" begins
// like an option but must be read as the value of --tail, so its message is about the range.
INSTANTIATE_TEST_SUITE_P(
    Table, Errors,
    testing::Values(
        Failure{"MissingInput", {"render", "missing.wav", "out.wav"}, 3, "missing.wav: No such file or directory"},
        Failure{"InputIsADirectory", {"render", "dir", "out.wav"}, 3, "dir: is a directory"},
        Failure{"InputNotASoundFile", {"render", "text.wav", "out.wav"}, 3, "text.wav: not a sound file that can be read"},
        Failure{"FourChannels", {"render", "quad.wav", "out.wav"}, 3, "has 4 channels; only mono and stereo"},
        Failure{"UnknownOutputFormat", {"render", "in.wav", "out.mp5"}, 4, "unknown output format '.mp5'"},
        Failure{"OutputDirectoryMissing", {"render", "in.wav", "nowhere/out.wav"}, 4, "cannot write nowhere/out.wav"},
        Failure{"OutIsIn", {"render", "in.wav", "in.wav"}, 2, "OUT is the input file"},
        Failure{"OutIsInByAnotherPath", {"render", "in.wav", "dir/../in.wav"}, 2, "OUT is the input file"},
        Failure{"OutIsInThroughALink", {"render", "in.wav", "link.wav"}, 2, "OUT is the input file"},
        Failure{"UnknownParameter", {"render", "in.wav", "out.wav", "--sizze", "0.5"}, 2, "unknown option or parameter --sizze"},
        Failure{"ValueNotANumber", {"render", "in.wav", "out.wav", "--size", "big"}, 2, "value of --size is not a number: 'big'"},
        Failure{"ValueOutOfRange", {"render", "in.wav", "out.wav", "--time=1.5"}, 2, "value of --time must lie from 0 to 1"},
        Failure{"ValueMissing", {"render", "in.wav", "out.wav", "--wet"}, 2, "--wet needs a value"},
        Failure{"ParamWithoutValue", {"render", "in.wav", "out.wav", "--param", "Dry"}, 2, "--param wants NAME=VALUE"},
        Failure{"ProgramOutOfRange", {"render", "in.wav", "out.wav", "--program", "16"}, 2, "--program 16 is out of range"},
        Failure{"ProgramNotANumber", {"render", "in.wav", "out.wav", "--program", "one"}, 2, "Could not convert"},
        Failure{"ModuleMissing", {"render", "in.wav", "out.wav", "--plugin", "missing.so"}, 5, "cannot load ./missing.so"},
        Failure{"ModuleNotALibrary", {"render", "in.wav", "out.wav", "--plugin", "in.wav"}, 5, "cannot load ./in.wav"},
        Failure{"ModuleWithoutEffect", {"render", "in.wav", "out.wav", "--plugin", kNull}, 5, "not a VST 2 effect"},
        Failure{"IrRateOutOfRange", {"ir", "out.wav", "--rate", "4000"}, 2, "--rate must be a whole number of Hz from 8000 to 384000"},
        Failure{"IrUnknownParameter", {"ir", "out.wav", "--colour", "1"}, 2, "unknown option or parameter --colour"},
        Failure{"AnalyzeMissing", {"analyze", "missing.wav", "--plot", "out.png"}, 3, "missing.wav: No such file or directory"},
        Failure{"InfoModuleWithoutEffect", {"info", "--plugin", kNull}, 5, "not a VST 2 effect"},
        Failure{"BenchModuleMissing", {"bench", "--plugin", "missing.so"}, 5, "cannot load ./missing.so"},
        Failure{"BenchNoInstances", {"bench", "--instances", "0"}, 2, "--instances: Value 0 not in range 1 to 1024"},
        Failure{"TailNotFinite", {"render", "in.wav", "out.wav", "--tail", "nan"}, 2, "--tail wants a length in seconds from 0 to 3600 s"},
        Failure{"TailInfinite", {"render", "in.wav", "out.wav", "--tail", "inf"}, 2, "--tail wants a length in seconds"},
        Failure{"TailNegative", {"render", "in.wav", "out.wav", "--tail", "-1s"}, 2, "--tail -1s is out of range: from 0 to 3600 s"},
        Failure{"TailTooLong", {"render", "in.wav", "out.wav", "--tail", "3601"}, 2, "--tail 3601 is out of range"},
        Failure{"TailUnknownUnit", {"render", "in.wav", "out.wav", "--tail", "2min"}, 2, "got '2min'"},
        Failure{"IrSecondsAndTail", {"ir", "out.wav", "--seconds", "2", "--tail", "1"}, 2, "--seconds and --tail both set the length"},
        Failure{"IrSecondsNotFinite", {"ir", "out.wav", "--seconds", "nan"}, 2, "--seconds wants a length in seconds"},
        Failure{"PlotNotPng", {"analyze", "in.wav", "--plot", "decay.jpg"}, 4, "--plot writes PNG only"},
        Failure{"UnknownCommand", {"reverberate", "in.wav"}, 2, "unknown command 'reverberate'"},
        Failure{"OptionsButNoCommand", {"-q"}, 2, "A subcommand is required"},
        Failure{"RenderWithoutOut", {"render", "in.wav"}, 2, "OUT is required"}),
    [](const auto& info) { return std::string(info.param.what); });

// "-" read from a file redirected to it is that file: OUT must not replace it
// by any name. A pipe from it holds what was read already, and is no reason
// to refuse.
TEST(StandardInput, OntoItsOwnFileIsRefusedAndTheFileLeftAsItWas)
{
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.2, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::filesystem::create_symlink("in.wav", scratch.Path("link.wav"));
    // Bytes, not decoded samples, so that a rewritten header would show as well.
    const std::string before = FileBytes(scratch.Path("in.wav"));
    const std::vector<std::string> files = scratch.Files();
    for (const char* out : {"in.wav", "./in.wav", "link.wav"}) {
        // The shell opens in.wav before the tool starts, so the tool is handed an open descriptor
        // and no name; it has to recognise the file itself behind each spelling of OUT.
        const ToolResult run = scratch.Shell(std::string("\"$CORVALEN\" render - ") + out + " < in.wav");
        EXPECT_EQ(run.status, 2) << out << ": " << run.err;
        // Compared whole, so nothing else may appear on standard error.
        EXPECT_EQ(run.err, "corvalen: OUT is the file on standard input; choose another name for the output\n") << out;
        EXPECT_EQ(FileBytes(scratch.Path("in.wav")), before) << out;
        EXPECT_EQ(scratch.Files(), files) << out;
    }
    // The counterpart: the same redirection with another OUT must work. It adds out.wav to the
    // directory, so it has to follow the comparisons with the earlier file list.
    const ToolResult other = scratch.Shell("\"$CORVALEN\" render - out.wav -q < in.wav");
    EXPECT_EQ(other.status, 0) << other.err;
    // A pipeline's status is that of its last command, here the tool. This run replaces in.wav, so
    // it must come last: the checks above need the original bytes.
    const ToolResult piped = scratch.Shell("cat in.wav | \"$CORVALEN\" render - in.wav -q --tail 0");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(FileBytes(scratch.Path("in.wav")), before) << "the rendered sound";
}

} // namespace
} // namespace corvalen::cli::test
