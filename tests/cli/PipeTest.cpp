// "-" for standard input and output, in real shell pipes with standard
// tools (cat, dd, head) or corvalen itself at the other end: the sound that
// comes through is the sound a file would hold, and standard output carries
// nothing but the sound. A FIFO or a device named as OUT is written as "-"
// is, and stays what it was.

#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvalen::cli::test {
namespace {

// Runs the command-line tool in a real shell and checks what crosses its pipes, FIFOs and devices.
// The sound tests first write known noise into a scratch directory. Where a reference is needed,
// the same job is done once into or from an ordinary file, and both results are read back and
// compared. The failure cases check the message and the exit status instead. The shell scripts use
// bash features such as pipefail and PIPESTATUS, so a plain POSIX shell will not do.
struct PipeCase {
    const char* what;
    const char* direct;  // corvalen's arguments writing the reference file ref.EXT
    // The test appends " piped.EXT" to this text, so it must end either in ">" or at a point where
    // the tool takes its output argument.
    const char* piped;   // the pipeline writing the same sound into piped.EXT
    const char* output;  // EXT
    int format;          // what the piped file holds
};

class Pipes : public testing::TestWithParam<PipeCase> {};

void PrintTo(const PipeCase& c, std::ostream* out)
{
    *out << c.what;
}

TEST_P(Pipes, GiveTheSoundAFileWouldHold)
{
    const PipeCase c = GetParam();
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.6, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // A 16-bit mono input beside the float stereo one, so that cases can show the input's sample
    // format carried over to the output.
    WriteAudio(scratch.Path("in16.wav"), NoiseBursts(48000, 1, 0.6, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string ext = c.output;

    const ToolResult direct = scratch.Shell(std::string("\"$CORVALEN\" ") + c.direct + " ref." + ext);
    ASSERT_EQ(direct.status, 0) << direct.err;
    // Without pipefail the status would be that of the last command, and a failing corvalen ahead
    // of cat would pass unnoticed.
    const ToolResult piped = scratch.Shell(std::string("set -o pipefail; ") + c.piped + " piped." + ext);
    ASSERT_EQ(piped.status, 0) << piped.err;
    // The sound is redirected into the file, so anything here is stray text. StdinFromCat needs -q
    // for this, because a run that writes a named file prints its summary on standard output.
    EXPECT_EQ(piped.out, "");
    // Checked apart from the samples, since the same sound could come through in the wrong
    // container or sample format.
    EXPECT_EQ(FileFormat(scratch.Path("piped." + ext)), c.format);
    ExpectSameSound(ReadAudio(scratch.Path("ref." + ext)), ReadAudio(scratch.Path("piped." + ext)));
}

// The dd case asks for blocks of 777 bytes, an odd number, so a block can end in the middle of a
// 16-bit sample. In CorvalenIntoCorvalen the second run has dry 1, wet 0 and no tail, so it must
// hand on the first run's sound unchanged, and the reference is a single render. The .flac case
// shows that --type takes a leading dot.
INSTANTIATE_TEST_SUITE_P(
    Shell, Pipes,
    testing::Values(
        PipeCase{"StdoutIntoCat", "render in.wav --tail 0.5", "\"$CORVALEN\" render in.wav - --tail 0.5 | cat >", "wav",
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        PipeCase{"StdinFromCat", "render in.wav --tail 0.5", "cat in.wav | \"$CORVALEN\" render - -q --tail 0.5", "wav",
                 SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        PipeCase{"BothWaysThroughDd", "render in16.wav --tail 0.5",
                 "dd if=in16.wav bs=1000 status=none | \"$CORVALEN\" render - - --tail 0.5 | dd bs=777 status=none >", "wav",
                 SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        PipeCase{"CorvalenIntoCorvalen", "render in.wav --tail 0.5",
                 "\"$CORVALEN\" render in.wav - --tail 0.5 | \"$CORVALEN\" render - - --tail 0 --dry 1 --wet 0 | cat >",
                 "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        PipeCase{"TypeAu", "render in.wav --tail 0.5", "\"$CORVALEN\" render in.wav - -t au --tail 0.5 | cat >", "au",
                 SF_FORMAT_AU | SF_FORMAT_FLOAT},
        PipeCase{"TypeFlacIntoARedirectedFile", "render in16.wav --tail 0.5", "\"$CORVALEN\" render in16.wav - --type .flac --tail 0.5 >",
                 "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        PipeCase{"ImpulseResponseToStdout", "ir --tail 1", "\"$CORVALEN\" ir - --tail 1 | cat >", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Pipes, MessagesGoToStandardErrorWhenStandardOutputCarriesTheSound)
{
    Scratch scratch;
    // Mono at a peak near full scale: with dry and wet both at 1 the sum goes over, which brings
    // out the warning, and one channel brings out the note about stereo.
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 1, 0.3, 0.98f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const ToolResult run = scratch.Shell("\"$CORVALEN\" render in.wav - --dry 1 --wet 1 --tail 0.3 > out.wav");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* text : {"in.wav: wav, Signed 16 bit PCM, 1 ch", "  Size ", "wrote standard output (wav, Signed 16 bit PCM, TPDF dither)",
                             "the mono input was rendered to stereo", "corvalen: warning: the output goes above full scale"})
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    // 0.3 s of input and 0.3 s of tail make 0.6 s, or 26460 frames at 44100 Hz.
    EXPECT_EQ(ReadAudio(scratch.Path("out.wav")).Frames(), static_cast<std::size_t>(0.6 * 44100));

    // Input from cat cannot be sought, so the tool has to describe it as a stream of unknown
    // length.
    const ToolResult stream = scratch.Shell("cat in.wav | \"$CORVALEN\" render - - --tail 0 | cat > piped.wav");
    ASSERT_EQ(stream.status, 0) << stream.err;
    EXPECT_NE(stream.err.find("standard input: wav, Signed 16 bit PCM, 1 ch, 44100 Hz, a stream of unknown length"), std::string::npos)
        << stream.err;

    const ToolResult ir = scratch.Shell("\"$CORVALEN\" ir - | cat > ir.wav");
    ASSERT_EQ(ir.status, 0) << ir.err;
    for (const char* text : {"  Time ", "wrote standard output (wav, 32 bit float)", "decay, broadband: EDT"})
        EXPECT_NE(ir.err.find(text), std::string::npos) << text << "\n" << ir.err;
}

TEST(Pipes, AnalyzeReadsStandardInput)
{
    Scratch scratch;
    ASSERT_EQ(scratch.Run({"ir", "ir.wav", "-q"}).status, 0);
    const ToolResult file = scratch.Run({"analyze", "ir.wav"});
    // Corvalen is last in this pipeline, so the shell's status is its own.
    const ToolResult piped = scratch.Shell("cat ir.wav | \"$CORVALEN\" analyze -");
    ASSERT_EQ(piped.status, 0) << piped.err;
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(piped.out.substr(0, 16), "standard input: ");
    // The first line names the source and so differs; from its line break on, the two reports must
    // be identical.
    EXPECT_EQ(piped.out.substr(piped.out.find('\n')), file.out.substr(file.out.find('\n')));
}

struct InPlace {
    const char* what;
    const char* command; // OUT stands for the output
    const char* output;  // its extension
    bool sound;          // else the bytes are compared
};

class FifoOutputs : public testing::TestWithParam<InPlace> {};

void PrintTo(const InPlace& c, std::ostream* out)
{
    *out << c.what;
}

std::string WithOutput(std::string command, const std::string& output)
{
    // Replaces the first OUT only: "ir OUT --tail 1 -q" with "fifo.wav" becomes "ir fifo.wav
    // --tail 1 -q". A command without OUT makes replace throw std::out_of_range.
    return command.replace(command.find("OUT"), 3, output);
}

// Renamed over the FIFO, a file would leave its reader waiting for ever:
// the reader is stopped once the FIFO is gone, and the test fails on that.
TEST_P(FifoOutputs, AreWrittenIntoTheFifoWhichStaysOne)
{
    const InPlace c = GetParam();
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.6, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Input for the Plot case, which analyzes a response instead of rendering in.wav.
    ASSERT_EQ(scratch.Run({"ir", "ir.wav", "-q", "--tail", "1"}).status, 0);
    const std::string ext = c.output;
    const ToolResult direct = scratch.Shell("\"$CORVALEN\" " + WithOutput(c.command, "ref." + ext));
    ASSERT_EQ(direct.status, 0) << direct.err;
    // The FIFO keeps the extension, which is all that tells the Render case from RenderAu.
    const std::string fifo = "fifo." + ext;
    ASSERT_EQ(mkfifo(scratch.Path(fifo).c_str(), 0644), 0) << std::strerror(errno);

    // The reader starts first, in the background, because opening a FIFO for writing blocks until
    // someone reads. The tool's status is saved before the FIFO test overwrites it, and wait lets
    // got.EXT be complete before it is compared. If the tool ends without ever opening the FIFO,
    // timeout stops the reader after 60 s.
    const ToolResult run = scratch.Shell("timeout 60 cat " + fifo + " > got." + ext + " &\n\"$CORVALEN\" " + WithOutput(c.command, fifo) +
                                         "\nstatus=$?\n[ -p " + fifo + " ] || kill $! 2>/dev/null\nwait\nexit $status");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_fifo(scratch.Path(fifo))) << "replaced by a file";
    ASSERT_GT(std::filesystem::file_size(scratch.Path("got." + ext)), 0u) << "the reader got nothing";
    if (c.sound)
        ExpectSameSound(ReadAudio(scratch.Path("ref." + ext)), ReadAudio(scratch.Path("got." + ext)));
    else
        EXPECT_EQ(FileBytes(scratch.Path("got." + ext)), FileBytes(scratch.Path("ref." + ext)));
}

INSTANTIATE_TEST_SUITE_P(
    Shell, FifoOutputs,
    testing::Values(InPlace{"Render", "render in.wav OUT --tail 0.5 -q", "wav", true},
                    InPlace{"RenderAu", "render in.wav OUT --tail 0.5 -q", "au", true},
                    InPlace{"ImpulseResponse", "ir OUT --tail 1 -q", "wav", true},
                    InPlace{"Plot", "analyze ir.wav --plot OUT", "png", false}),
    [](const auto& info) { return std::string(info.param.what); });

// As root the device is a copy of /dev/null made here, so that a fault
// cannot replace the machine's own; anyone else writes to /dev/null itself,
// beside which no temporary file can even be made.
TEST(DeviceOutputs, AreWrittenToTheDeviceWhichStaysOne)
{
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.3, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::string device = "/dev/null";
    if (geteuid() == 0) {
        device = scratch.Path("null");
        // Character device 1, 3 is the null device on Linux. Even root may be refused this in a
        // container, hence the skip.
        if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
        // On a file system mounted nodev, mknod succeeds but opening the node fails, so it is
        // tried before the tool is.
        const int fd = open(device.c_str(), O_WRONLY);
        if (fd < 0)
            GTEST_SKIP() << "devices do not open here (nodev?): " << std::strerror(errno);
        close(fd);
    }
    // The type is given with -t because the device's name has no extension to take it from; it is
    // also args[4], which labels the failures.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"render", "in.wav", device, "-t", "wav", "-q"}, {"render", "in.wav", device, "-t", "flac", "--tail", "0.2", "-q"}}) {
        const ToolResult run = scratch.Run(args);
        EXPECT_EQ(run.status, 0) << args[4] << ": " << run.err;
        EXPECT_EQ(run.err, "") << args[4];
        EXPECT_TRUE(std::filesystem::is_character_file(device)) << args[4] << ": replaced by a file";
    }
    // As root the directory holds in.wav and the device node, otherwise in.wav alone; one more
    // would be a leftover temporary file.
    EXPECT_EQ(scratch.Files().size(), geteuid() == 0 ? 2u : 1u) << "nothing left beside it";
}

struct PipeFailure {
    const char* what;
    const char* command;
    // Counted from 0, as PIPESTATUS is: in "echo hello | corvalen" it is 1.
    int stage; // corvalen's place in the pipeline
    int status;
    const char* message;
};

class PipeErrors : public testing::TestWithParam<PipeFailure> {};

void PrintTo(const PipeFailure& c, std::ostream* out)
{
    *out << c.what;
}

TEST_P(PipeErrors, SayWhatCannotBeDone)
{
    const PipeFailure c = GetParam();
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.3, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // PIPESTATUS lasts only until the next command, so echo must follow the pipeline directly. The
    // shell itself then exits with echo's status, which is why the tool's is read from standard
    // error.
    const ToolResult run = scratch.Shell(std::string(c.command) + "; echo ${PIPESTATUS[" + std::to_string(c.stage) + "]} >&2");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    const std::string statusLine = std::to_string(c.status) + "\n";
    // The leading line break makes the number a whole line: for status 2 the text must end in
    // "\n2\n", so a 12 would not match.
    EXPECT_TRUE(run.err.ends_with("\n" + statusLine)) << run.err;
}

// Status 2 is for bad usage, 3 for input that cannot be used and 4 for output that cannot be
// written. EmptyStream passes on just the first 44 bytes, the length of a plain PCM WAV header, so
// the format is readable but no frame follows.
INSTANTIATE_TEST_SUITE_P(
    Shell, PipeErrors,
    testing::Values(PipeFailure{"UnknownType", "\"$CORVALEN\" render in.wav - -t xyz | cat >/dev/null", 0, 2,
                                "--type xyz: unknown output format '.xyz'"},
                    PipeFailure{"AiffCannotStream", "\"$CORVALEN\" render in.wav - -t aiff | cat >/dev/null", 0, 4,
                                "cannot write standard output: "},
                    PipeFailure{"NotASound", "echo hello | \"$CORVALEN\" render - out.wav", 1, 3,
                                "standard input: not a sound file that can be read"},
                    PipeFailure{"EmptyStream", "head -c 44 in.wav | \"$CORVALEN\" render - out.wav", 1, 3,
                                "standard input: has no audio frames to render"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace corvalen::cli::test
