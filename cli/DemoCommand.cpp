// corvalen demo [DIR]: its one option; what it renders is Demo's.

#include "cli/Command.h"
#include "cli/Demo.h"

#include <string>

namespace corvalen::cli {

namespace {

class DemoCommand final : public Command {
public:
    explicit DemoCommand(CLI::App& tool) : Command(tool, "demo", "render a built-in dry signal and its impulse response, plot and report")
    {
        Parser().add_option("DIR", directory_, "where the files go")->capture_default_str();
    }

    void Run() override { RunDemo(directory_); }

private:
    std::string directory_ = "corvalen-demo";
};

} // namespace

std::unique_ptr<Command> MakeDemoCommand(CLI::App& tool)
{
    return std::make_unique<DemoCommand>(tool);
}

} // namespace corvalen::cli
