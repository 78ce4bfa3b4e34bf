// corvalen info: its options; what it prints is Info's.

#include "cli/Command.h"
#include "cli/Info.h"

#include <cstdio>
#include <optional>
#include <string>

namespace corvalen::cli {

namespace {

// One flag picks between two reports: the factory presets with their measured figures, or the
// description of one module.
class InfoCommand final : public Command {
public:
    explicit InfoCommand(CLI::App& tool) : Command(tool, "info", "what a host sees of the module")
    {
        CLI::App& options = Parser();
        options.add_option("--plugin", plugin_, "VST 2 module file instead of the built-in one")->type_name("PATH");
        // CLI11 refuses the two options together, so Run never has to ignore a path the user gave.
        options.add_flag("--presets", presets_, "the factory presets, each with the T30, EDT and C80 it measures")->excludes("--plugin");
    }

    void Run() override
    {
        if (presets_)
            PrintPresets(stdout);
        else
            PrintInfo(stdout, plugin_);
    }

private:
    // Empty means the built-in module, for which PrintInfo also lists ranges and the further
    // options.
    std::optional<std::string> plugin_;
    bool presets_ = false;
};

} // namespace

std::unique_ptr<Command> MakeInfoCommand(CLI::App& tool)
{
    return std::make_unique<InfoCommand>(tool);
}

} // namespace corvalen::cli
