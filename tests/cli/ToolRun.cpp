#include "ToolRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

namespace corvalen::cli::test {

namespace {

std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (const char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

Scratch::Scratch()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "corvalen-cli-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
}

Scratch::~Scratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> Scratch::Files() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        if (entry.path().filename().string().rfind(".tool-", 0) != 0)
            names.push_back(entry.path().filename().string());
    return names;
}

ToolResult Scratch::Run(const std::vector<std::string>& args) const
{
    std::string command = "cd " + Quote(dir_.string()) + " && " + Quote(CORVALEN_TOOL);
    for (const std::string& arg : args)
        command += " " + Quote(arg);
    const auto out = dir_ / ".tool-out";
    const auto err = dir_ / ".tool-err";
    command += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    ToolResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = Slurp(out);
    result.err = Slurp(err);
    return result;
}

Audio NoiseBursts(double rate, int channels, double seconds, float level)
{
    Audio audio;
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
