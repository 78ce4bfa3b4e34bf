/*
 * Runs the tool as a separate process in a temporary directory and gives the tests its exit
 * status, its output and the files it wrote. A run to completion goes through bash, with both
 * output streams sent to hidden files that are read back afterwards. A run that is to be signalled
 * is forked directly, so the process id is the tool's own, and it must be waited for or killed
 * before its directory goes away. The remaining helpers make repeatable input, compare audio
 * exactly and pick numbers out of printed text.
 */
#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

namespace corvalen::cli::test {

namespace {

// Makes one shell word of any argument. Nothing is special inside single quotes except the quote
// itself, which is written by closing, adding an escaped quote and reopening: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (const char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

Scratch::Scratch()
{
    // mkdtemp writes the chosen name over the X characters, so it needs a buffer of its own that
    // can be changed.
    std::string pattern = (std::filesystem::temp_directory_path() / "corvalen-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

Scratch::~Scratch()
{
    // The overload taking an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// Leaves out names starting with ".tool-", the capture files written by Shell and RunningTool, so
// that lists taken before and after a run differ only by what the tool did.
std::vector<std::string> Scratch::Files() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().filename().string().rfind(".tool-", 0) != 0)
            names.push_back(entry.path().filename().string());
    return names;
}

// Quotes each argument, so blanks and "%" arrive as given. Standard input is /dev/null, so a tool
// that reads it meets the end at once instead of waiting.
ToolResult Scratch::Run(const std::vector<std::string>& args) const
{
    std::string command = Quote(CORVALEN_TOOL);
    for (const std::string& arg : args) {
        command += ' ';
        command += Quote(arg);
    }
    return Shell(command + " </dev/null");
}

ToolResult Scratch::Shell(const std::string& commandLine) const
{
    const auto out = dir_ / ".tool-out";
    const auto err = dir_ / ".tool-err";
    // Lines of their own, so that a "&" in the command line backgrounds only
    // its own part.
    const std::string script = "cd " + Quote(dir_.string()) + " || exit 126\nexport CORVALEN=" + Quote(CORVALEN_TOOL) + "\n" + commandLine;
    // The script already contains quoted words and is quoted again as a whole, because the shell
    // behind std::system must hand it to bash as a single argument. The redirections stand
    // outside, so they cover every command in the script.
    const std::string command = "bash -c " + Quote(script) + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    const int raw = std::system(command.c_str());
    ToolResult result;
    // Stays at -1 when the shell did not exit normally, which no real exit status can equal.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = FileBytes(out.string());
    result.err = FileBytes(err.string());
    return result;
}

RunningTool::RunningTool(const Scratch& scratch, const std::vector<std::string>& args)
    : scratch_(scratch)
{
    std::vector<std::string> words = {CORVALEN_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // execv needs the closing null. The other entries point into the strings of words, which must
    // not change from here on.
    argv.push_back(nullptr);
    const std::string err = scratch.Path(".tool-err");
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(scratch.Dir().c_str()) != 0)
            _exit(126);
        const int devNull = open("/dev/null", O_RDWR);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        execv(argv[0], argv.data());
        // _exit, not exit: the child is a copy of the test process and must not run its exit
        // handlers or flush its buffered output a second time.
        _exit(127);
    }
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
}

// Covers a test that leaves early, say on a failed ASSERT, before Wait: the tool is killed and
// reaped rather than left running.
RunningTool::~RunningTool()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void RunningTool::Signal(int signal) const
{
    kill(pid_, signal);
}

int RunningTool::Wait()
{
    int status = 0;
    waitpid(pid_, &status, 0);
    // Marks the child as reaped. The system may give the number to another process, which the
    // destructor would otherwise kill.
    pid_ = -1;
    return status;
}

std::string RunningTool::Err() const
{
    return FileBytes(scratch_.Path(".tool-err"));
}

// The fixed seed makes every call with the same arguments give the same samples. At 44100 Hz a
// burst lasts 2205 frames and starts every 11025, beginning at frame 0. The channels draw from one
// generator in turn, so they differ from each other.
analysis::Audio NoiseBursts(double rate, int channels, double seconds, float level)
{
    analysis::Audio audio;
    audio.sampleRate = rate;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    audio.channels.assign(channels, std::vector<float>(frames, 0.0f));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-level, level);
    const auto burst = static_cast<std::size_t>(0.05 * rate);
    const auto period = static_cast<std::size_t>(0.25 * rate);
    for (std::size_t n = 0; n < frames; ++n)
        for (auto& channel : audio.channels)
            channel[n] = n % period < burst ? uniform(random) : 0.0f;
    return audio;
}

float Peak(const analysis::Audio& audio)
{
    float peak = 0.0f;
    for (const auto& channel : audio.channels)
        for (const float x : channel)
            peak = std::max(peak, std::fabs(x));
    return peak;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

int FileFormat(const std::string& path)
{
    return SoundReader(path).Format();
}

// A failed ASSERT returns from this function only, so the calling test is marked as failed but
// carries on. The size check per channel has to precede std::mismatch, which reads the second
// range as far as the first one goes.
void ExpectSameSound(const analysis::Audio& expected, const analysis::Audio& actual)
{
    ASSERT_EQ(expected.channels.size(), actual.channels.size());
    ASSERT_EQ(expected.sampleRate, actual.sampleRate);
    ASSERT_EQ(expected.Frames(), actual.Frames());
    for (std::size_t c = 0; c < expected.channels.size(); ++c) {
        const std::vector<float>& e = expected.channels[c];
        const std::vector<float>& a = actual.channels[c];
        ASSERT_EQ(e.size(), a.size()) << "channel " << c;
        const auto mismatch = std::mismatch(e.begin(), e.end(), a.begin());
        ASSERT_EQ(mismatch.first, e.end()) << "channel " << c << " first differs at frame " << (mismatch.first - e.begin());
    }
}

// Columns count from 0 and only numbers and "--" take a place; other words are skipped. After the
// prefix, "1.2 s -- 3.4" gives 1.2 for column 0, NaN for 1 and 3.4 for 2. A matching line with too
// few columns does not end the search.
double Column(const std::string& text, const std::string& linePrefix, int column)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(linePrefix, 0) != 0)
            continue;
        std::istringstream words(line.substr(linePrefix.size()));
        std::string word;
        int index = 0;
        while (words >> word) {
            if (word == "--" && index++ == column)
                return std::numeric_limits<double>::quiet_NaN();
            char* end = nullptr;
            const double value = std::strtod(word.c_str(), &end);
            if (end != word.c_str() && index++ == column)
                return value;
        }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace corvalen::cli::test
