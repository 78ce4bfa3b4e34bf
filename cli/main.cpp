// corvalen: the reverb on sound files, driven the way a VST 2 host drives it.
// Here only the dispatch: each command, its options and its run, is in its
// own file (Command.h).

#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/Interrupt.h"

#include <CLI/CLI.hpp>
#include "core/Identity.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace corvalen::cli;

namespace {

constexpr const char* kVersion = "corvalen " CORVALEN_VERSION;
constexpr const char* kExitStatuses =
    "Exit status: 0 done, 2 usage (options, parameter names or values), 3 input file,\n"
    "4 output file, 5 module that does not load or is not a VST 2 effect,\n"
    "128 + the signal when stopped by one (129 HUP, 130 INT, 141 PIPE, 143 TERM).";

// Returns the error's status instead of exiting, so main can hand it straight back as the
// process's exit code.
int Fail(const CliError& error)
{
    std::fprintf(stderr, "corvalen: %s\n", error.what());
    return static_cast<int>(error.Status());
}

// "render, ir, ... or demo".
std::string CommandNames(const std::vector<std::unique_ptr<Command>>& commands)
{
    std::string names;
    // The separator goes before each name: none for the first, " or " for the last, ", " between.
    // Three names a, b, c give "a, b or c"; a lone name meets the first test and stands bare.
    for (std::size_t i = 0; i < commands.size(); ++i)
        names += (i == 0 ? "" : i + 1 == commands.size() ? " or " : ", ") + commands[i]->Parser().get_name();
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    CatchSignals();
    CLI::App app{"corvalen: the Corvalen stereo reverb on sound files, through its VST 2 module", "corvalen"};
    app.require_subcommand(1);
    app.set_version_flag("-V,--version", kVersion);
    app.footer(kExitStatuses);
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(MakeRenderCommand(app));
    commands.push_back(MakeIrCommand(app));
    commands.push_back(MakeAnalyzeCommand(app));
    commands.push_back(MakeInfoCommand(app));
    commands.push_back(MakeBenchCommand(app));
    commands.push_back(MakeFitCommand(app));
    commands.push_back(MakeDemoCommand(app));

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(app.help().c_str(), stderr);
        return static_cast<int>(ExitStatus::kUsage);
    }
    // The first word without a leading dash is taken for the command; options before it stay where
    // they are.
    const auto named = std::find_if(args.begin(), args.end(), [](const std::string& a) { return !a.starts_with("-"); });
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const auto& c) { return named != args.end() && c->Parser().check_name(*named); });
    // Refused before the parser sees it, so that the message can list the commands. With no such
    // word at all, parsing goes on, for --help and --version need no command.
    if (named != args.end() && command == commands.end())
        return Fail(CliError(ExitStatus::kUsage, "unknown command '" + *named + "' (" + CommandNames(commands) + "; see --help)"));
    try {
        if (command != commands.end()) {
            std::vector<std::string> words(named + 1, args.end());
            (*command)->TakeWords(words);
            // What TakeWords leaves in words replaces everything after the command's name. The
            // insert may reallocate args, so named must not be used past this point.
            args.erase(named + 1, args.end());
            args.insert(args.end(), words.begin(), words.end());
        }
        // CLI11 takes a vector of arguments from its back: "render", "in.wav" must arrive as
        // "in.wav", "render".
        std::reverse(args.begin(), args.end());
        app.parse(args);
    } catch (const CLI::CallForHelp& help) {
        // The help and version exceptions derive from ParseError, so their handlers must stand
        // before its own, or asking for help would end as a usage error.
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion&) {
        std::puts(kVersion);
        return 0;
    } catch (const CLI::ParseError& error) {
        return Fail(CliError(ExitStatus::kUsage, std::string(error.what()) + " (see --help)"));
    } catch (const CliError& error) {
        return Fail(error);
    }

    // command points at a real entry here: without one, require_subcommand(1) has made parse
    // throw.
    try {
        (*command)->Run();
    } catch (const CliError& error) {
        return Fail(error);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "corvalen: %s\n", error.what());
        return 1;
    }
    return 0;
}
