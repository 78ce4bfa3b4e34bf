// A terminating signal in the middle of a render: status 128 + the signal,
// a line on standard error, and nothing left beside OUT, not even the
// hidden partial file.

#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace corvalen::cli::test {
namespace {

struct SignalCase {
    int signal;
    const char* name;
};

class StoppedBySignal : public testing::TestWithParam<SignalCase> {};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

bool PartialFileAppears(const Scratch& scratch, std::size_t filesBefore)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (scratch.Files().size() > filesBefore)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_P(StoppedBySignal, LeavesNoFileAndExitsWith128PlusTheSignal)
{
    const SignalCase c = GetParam();
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.3, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::vector<std::string> before = scratch.Files();

    // An hour of tail: far longer than the test waits.
    RunningTool tool(scratch, {"render", "in.wav", "out.wav", "--tail", "3600"});
    ASSERT_TRUE(PartialFileAppears(scratch, before.size())) << tool.Err();
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // well inside the audio loop
    tool.Signal(c.signal);
    const int status = tool.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal);
    EXPECT_EQ(tool.Err(), std::string("corvalen: stopped by ") + c.name + "; no partial output is left\n");
    EXPECT_EQ(scratch.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(Terminating, StoppedBySignal,
                         testing::Values(SignalCase{SIGHUP, "SIGHUP"}, SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGTERM, "SIGTERM"},
                                         SignalCase{SIGPIPE, "SIGPIPE"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reader of standard output goes away (head has what it wanted): the
// render ends with 141, and what went through is the sound as far as it goes.
TEST(StoppedBySignal, AReaderThatLeavesEndsTheRenderAndKeepsWhatItRead)
{
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.6, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // 0.6 s of input and 0.4 s of tail: 44100 frames of 8 bytes behind a 44-byte header.
    ASSERT_EQ(scratch.Run({"render", "in.wav", "ref.wav", "--tail", "0.4", "-q"}).status, 0);
    const ToolResult run = scratch.Shell("\"$CORVALEN\" render in.wav - --tail 3600 -q | head -c 352844 > piped.wav; echo ${PIPESTATUS[0]} >&2");
    EXPECT_EQ(run.err, "corvalen: stopped by SIGPIPE; no partial output is left\n141\n");
    ExpectSameSound(ReadAudio(scratch.Path("ref.wav")), ReadAudio(scratch.Path("piped.wav")));
}

// Waiting on a pipe that has given a little and then nothing, with the
// partial file already made (looked for up to 20 s, as above): the signal
// must not wait for the read.
TEST(StoppedBySignal, WhileReadingAStalledPipe)
{
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.6, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(scratch.Shell("mkfifo stalled").status, 0);
    const std::vector<std::string> before = scratch.Files();
    const ToolResult run = scratch.Shell("\"$CORVALEN\" render - out.wav -q < stalled & pid=$!; exec 3> stalled; head -c 20000 in.wav >&3; "
                                         "for i in $(seq 400); do ls -A | grep -q part && break; sleep 0.05; done; ls -A >&2; "
                                         "kill -TERM $pid; wait $pid; echo $? >&2");
    EXPECT_NE(run.err.find(".out.wav.part-"), std::string::npos) << "the partial file was there:\n" << run.err;
    EXPECT_TRUE(run.err.ends_with("corvalen: stopped by SIGTERM; no partial output is left\n143\n")) << run.err;
    EXPECT_EQ(scratch.Files(), before);
}

} // namespace
} // namespace corvalen::cli::test
