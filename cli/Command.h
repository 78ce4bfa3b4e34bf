#pragma once

// A command of corvalen: its options, declared on the tool's parser when the
// command is made, and what it does once they are parsed. main only makes
// them, parses and runs the one named; each is in its own file.

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace corvalen::cli {

class Command {
public:
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    CLI::App& Parser() const { return *parser_; }

    // Given the words after the command's name before they are parsed, for
    // words that no option parser can know (the module's parameters by
    // their own names): the command takes them out.
    virtual void TakeWords(std::vector<std::string>&) {}

    // Throws CliError for what the user can act on.
    virtual void Run() = 0;

protected:
    Command(CLI::App& tool, const std::string& name, const std::string& description)
        : parser_(tool.add_subcommand(name, description)) {}

private:
    CLI::App* parser_;
};

// The longest output a length option (--tail, --seconds) asks for.
inline constexpr double kLongestSeconds = 3600.0;

std::unique_ptr<Command> MakeRenderCommand(CLI::App& tool);
std::unique_ptr<Command> MakeIrCommand(CLI::App& tool);
std::unique_ptr<Command> MakeAnalyzeCommand(CLI::App& tool);
std::unique_ptr<Command> MakeInfoCommand(CLI::App& tool);
std::unique_ptr<Command> MakeFitCommand(CLI::App& tool);
std::unique_ptr<Command> MakeBenchCommand(CLI::App& tool);
std::unique_ptr<Command> MakeDemoCommand(CLI::App& tool);

} // namespace corvalen::cli
