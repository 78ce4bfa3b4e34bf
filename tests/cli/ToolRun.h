#pragma once

// Runs the built corvalen binary in a scratch directory, with the signals the
// tests feed it, a reader for the numbers it prints and checks on the files
// it writes.

#include "analysis/Audio.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvalen::cli::test {

struct ToolResult {
    int status = -1;
    std::string out;
    std::string err;
};

class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    const std::filesystem::path& Dir() const { return dir_; }
    // Every file in the directory, hidden ones included.
    std::vector<std::string> Files() const;

    // corvalen with these arguments, from inside the directory.
    ToolResult Run(const std::vector<std::string>& args) const;
    // A bash command line run inside the directory, with $CORVALEN naming
    // the tool: pipes between real programs, each stage's status in
    // PIPESTATUS.
    ToolResult Shell(const std::string& commandLine) const;

private:
    std::filesystem::path dir_;
};

// corvalen started in the background inside a directory, for tests that
// signal it while it runs; its standard error goes to a file there.
class RunningTool {
public:
    RunningTool(const Scratch& scratch, const std::vector<std::string>& args);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    void Signal(int signal) const;
    // The wait status as waitpid gives it.
    int Wait();
    std::string Err() const;

private:
    const Scratch& scratch_;
    int pid_ = -1;
};

// White noise bursts with silence between, deterministic.
analysis::Audio NoiseBursts(double rate, int channels, double seconds, float level);

// The largest magnitude in any channel.
float Peak(const analysis::Audio& audio);

// A file's bytes; empty when it cannot be read.
std::string FileBytes(const std::string& path);

// The libsndfile format a file was written in.
int FileFormat(const std::string& path);

// Same rate, channels and length, and every sample equal; a failure names
// the first frame that differs.
void ExpectSameSound(const analysis::Audio& expected, const analysis::Audio& actual);

// The number after a label on the line that starts with a prefix, as the
// tool prints it ("  broadband  ... T30"); NaN when absent.
double Column(const std::string& text, const std::string& linePrefix, int column);

} // namespace corvalen::cli::test
