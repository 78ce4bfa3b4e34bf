// corvalen analyze FILE: the decay times of an impulse response by octave
// band and the measures of how it sounds, and its curves drawn with --plot.

#include "analysis/DecayAnalysis.h"
#include "analysis/SoundMeasures.h"
#include "cli/CliError.h"
#include "cli/Command.h"
#include "cli/DecayCheck.h"
#include "cli/DecayText.h"
#include "cli/Plot.h"
#include "cli/SoundFile.h"
#include "cli/Text.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace corvalen::cli {

namespace {

// The command refuses in order of cost: the plot's name first, then the channel count, then a
// sound that does not decay, and only then does it measure. The decay report is made once and
// serves the printed table, the sound measures and the plot. Each refusal here is a CliError whose
// status tells a bad output name from a bad input.
bool IsPngName(const std::string& path)
{
    // Only the last extension counts: "ir.png.txt" gives ".txt" and is refused, and so is a file
    // named just ".png", which has no extension.
    return Lower(std::filesystem::path(path).extension().string()) == ".png";
}

class Analyze final : public Command {
public:
    explicit Analyze(CLI::App& tool) : Command(tool, "analyze", "an impulse response's decay times by octave band, echo density, IACC and coloration")
    {
        // CLI11 keeps references to file_ and plot_ and fills them during parsing, so this object
        // must outlive the parse.
        CLI::App& options = Parser();
        options.add_option("FILE", file_, "impulse response; - reads standard input")->required();
        options.add_option("--plot", plot_, "draw the decay curves into this PNG file (.png)")->type_name("PNG");
    }

    void Run() override
    {
        if (!plot_.empty() && !IsPngName(plot_))
            throw CliError(ExitStatus::kOutput, plot_ + ": --plot writes PNG only; give the file a .png name");
        const std::string name = InputName(file_);
        const analysis::Audio audio = ReadAudio(file_);
        if (audio.channels.size() > 2)
            throw CliError(ExitStatus::kInput, name + ": has " + std::to_string(audio.channels.size()) +
                                                   " channels; only mono and stereo responses can be analysed");
        if (const auto reason = WhyNotADecay(audio))
            throw CliError(ExitStatus::kInput, name + ": not a decaying response (" + *reason + "); nothing to measure");
        const analysis::DecayReport report = analysis::AnalyzeDecay(audio);
        PrintDecayReport(stdout, name, report);
        PrintSoundReport(stdout, analysis::MeasureSound(audio, report));
        if (!plot_.empty()) {
            // Drawn after the reports are printed, so they are already out if drawing throws; the
            // path is printed only once PlotDecay has returned.
            PlotDecay(plot_, name, report);
            std::printf("plot: %s\n", plot_.c_str());
        }
    }

private:
    std::string file_;
    // Empty when --plot was not given, which skips both the name check and the drawing.
    std::string plot_;
};

} // namespace

std::unique_ptr<Command> MakeAnalyzeCommand(CLI::App& tool)
{
    return std::make_unique<Analyze>(tool);
}

} // namespace corvalen::cli
