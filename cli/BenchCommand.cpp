// corvalen bench: its options; the measuring is Bench's.

#include "cli/Bench.h"
#include "cli/Command.h"
#include "cli/Text.h"
#include "cli/Units.h"

#include <string>

namespace corvalen::cli {

namespace {

// Parsing writes the module paths and instance counts straight into the request, while the seconds
// stay text until Run converts them and hands the request to RunBench.
class BenchCommand final : public Command {
public:
    explicit BenchCommand(CLI::App& tool) : Command(tool, "bench", "speed at 44.1 kHz, built-in module and others side by side")
    {
        CLI::App& options = Parser();
        options.add_option("--plugin", request_.plugins, "also measure this VST 2 module (repeatable)")->type_name("PATH");
        options.add_option("--seconds", seconds_, "audio seconds per measurement, 0.1 to 600 (shared among the instances with --instances)")
            ->type_name("SECONDS")
            ->capture_default_str();
        // The range check applies to each number, so "8,32,128" gives three counts. Without the
        // option the vector stays empty, which makes RunBench time one instance of each module on
        // noise and tail.
        options.add_option("--instances", request_.instances, "cost per instance of this many instances of each module run round-robin, against one (e.g. 8,32,128)")
            ->type_name("N,...")
            ->delimiter(',')
            ->check(CLI::Range(1, 1024));
    }

    void Run() override
    {
        request_.seconds = ParseQuantity("--seconds", seconds_, "s", QuantityRange{0.1, 600.0});
        RunBench(request_);
    }

private:
    BenchRequest request_;
    // Must stay declared after request_, whose default it reads: 30.0 becomes "30", the default
    // the help text shows.
    std::string seconds_ = Format("%g", request_.seconds);
};

} // namespace

std::unique_ptr<Command> MakeBenchCommand(CLI::App& tool)
{
    return std::make_unique<BenchCommand>(tool);
}

} // namespace corvalen::cli
