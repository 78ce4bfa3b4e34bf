// corvalen fit: its options, each target read in its unit; the search, the
// targets' ranges and what it prints are Fit's.

#include "cli/Command.h"
#include "cli/Fit.h"
#include "cli/MixOptions.h"
#include "cli/Units.h"

#include <cstdio>
#include <optional>
#include <string>

namespace corvalen::cli {

namespace {

// CLI11 keeps references to the members bound in the constructor and fills them while parsing, so
// the object must stay in place until then, and Run may read them only afterwards.
class FitCommand final : public Command {
public:
    explicit FitCommand(CLI::App& tool) : Command(tool, "fit", "the settings that come closest to a room's acoustics, and what they give")
    {
        CLI::App& options = Parser();
        // Required, so its member is a plain string; the other targets are optional, where an
        // empty member means the option was not given.
        options.add_option("--t30", t30_, "reverberation time T30, as 2.1, 2.1s or 2100ms")->type_name("SECONDS")->required();
        options.add_option("--edt", edt_, "early decay time")->type_name("SECONDS");
        options.add_option("--c80", c80_, "clarity C80, the first 80 ms against the rest, as 0.5 or 0.5dB")->type_name("DB");
        // A ratio has no unit, so CLI11 converts it to a double itself, while the other figures
        // arrive as text that may carry a unit.
        options.add_option("--bass-ratio", bassRatio_, "T30 at 125 and 250 Hz over T30 at 500 Hz and 1 kHz, as 1.1")->type_name("RATIO");
        options.add_option("--size", size_, "hold Size at this, as 30 or 30m")->type_name("METRES");
        options.add_option("--damp", damp_, "hold Damp at this, as 40 or 40%")->type_name("PERCENT");
        options.add_option("--input-bw", inputBw_, "hold Input BW at this (default 70%)")->type_name("PERCENT");
        mix_.AddTo(options);
        options.footer("Renders Corvalen's wet impulse response at 48 kHz for each candidate and measures it as\n"
                       "'corvalen analyze' does (broadband Schroeder curves). Levels move only for an EDT or C80\n"
                       "target, the damping only for a bass ratio (with --dense, the bass decay too, unless\n"
                       "--bass-decay holds it). The settings print as options for\n"
                       "'corvalen render' and 'corvalen ir'; a target out of reach is said so, with the closest.\n"
                       "The figures are those of the early reflections taking this Time, as a preset applies it;\n"
                       "a host (or render) setting Size before Time keeps those of the Time in force before.\n"
                       "The mix controls given are held and measured with the room; they print with it.");
    }

    // FitRoom is an argument of PrintFit and so finishes first: if it throws for a target out of
    // range, PrintFit has written nothing.
    void Run() override
    {
        FitTargets targets;
        // The unit named here is the one FitTargets counts in, so 2100ms has to arrive as 2.1.
        targets.t30 = ParseQuantity("--t30", t30_, "s");
        targets.edt = Parse("--edt", edt_, "s");
        targets.c80 = Parse("--c80", c80_, "dB");
        targets.bassRatio = bassRatio_;
        targets.size = Parse("--size", size_, "m");
        targets.damp = Parse("--damp", damp_, "%");
        targets.inputBw = Parse("--input-bw", inputBw_, "%");
        targets.mix = mix_.Settings();
        PrintFit(stdout, targets, FitRoom(targets));
    }

private:
    // Only the form: FitRoom checks every target's range, for any caller.
    static std::optional<double> Parse(const std::string& option, const std::optional<std::string>& text, const char* unit)
    {
        // An option not given stays nullopt, which FitRoom can tell from a given 0. The explicit
        // std::optional is needed because a bare double and nullopt share no type for the
        // conditional.
        return text ? std::optional(ParseQuantity(option, *text, unit)) : std::nullopt;
    }

    std::string t30_;
    std::optional<std::string> edt_;
    std::optional<std::string> c80_;
    std::optional<double> bassRatio_;
    std::optional<std::string> size_;
    std::optional<std::string> damp_;
    std::optional<std::string> inputBw_;
    MixOptions mix_;
};

} // namespace

std::unique_ptr<Command> MakeFitCommand(CLI::App& tool)
{
    return std::make_unique<FitCommand>(tool);
}

} // namespace corvalen::cli
