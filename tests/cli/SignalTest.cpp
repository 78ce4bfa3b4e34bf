// A terminating signal in the middle of a render: status 128 + the signal,
// a line on standard error, and nothing left beside OUT, not even the
// hidden partial file.

#include "ToolRun.h"

#include <SoundFile.h>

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

} // namespace
} // namespace corvalen::cli::test
