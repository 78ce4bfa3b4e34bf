/*
 * Lays out decay figures that were measured elsewhere as aligned plain text on a stream the caller
 * supplies; nothing is measured here except one percentage. The full report and the short summary
 * both draw on the same broadband figures and both end with the report's notes. The table of sound
 * measures is built from one row helper that takes a function picking the figure out of a channel.
 * The comparison with the reverb time on display can be printed by itself or as part of the
 * summary.
 */
#include "cli/DecayText.h"

#include "cli/ParameterArgs.h"

#include "analysis/FigureText.h"

#include <cstdlib>

namespace corvalen::cli {

namespace {

using analysis::BandLabel;
using analysis::BandName;
using analysis::SecondsColumn;

// Where the echo density's curve is shown, in seconds from the start.
constexpr double kDensityTimes[] = {0.02, 0.05, 0.1, 0.2, 0.5};

// One row of the sound table: a figure for each channel.
template <typename Figure>
void PrintSoundRow(std::FILE* out, const std::string& what, const analysis::SoundReport& report, Figure figure)
{
    // The label is padded to 26 characters, as in the heading PrintSoundReport prints, and each
    // figure takes a space and 10 more. Change the widths in both places or the columns part.
    std::fprintf(out, "  %-26s", what.c_str());
    for (const analysis::ChannelSound& channel : report.channels)
        std::fprintf(out, " %10s", figure(channel).c_str());
    std::fprintf(out, "\n");
}

void PrintRow(std::FILE* out, const analysis::BandDecay& band)
{
    // The range takes 6 digits plus " dB", 9 characters in all, which lines it up under the 9 wide
    // heading in PrintDecayReport.
    std::fprintf(out, "  %-10s %9s %9s %9s %6.0f dB\n", BandName(band.centreHz, BandLabel::kNamed).c_str(),
                 SecondsColumn(band.edt).c_str(), SecondsColumn(band.t20).c_str(), SecondsColumn(band.t30).c_str(), band.rangeDb);
}

void PrintNotes(std::FILE* out, const analysis::DecayReport& report)
{
    for (const std::string& note : report.notes)
        std::fprintf(out, "note: %s\n", note.c_str());
}

// Returns the first match in the module's order, or null when there is none. The pointer is into
// the caller's vector, so it holds only while that vector lives unchanged.
const ParameterView* ReverbTimeParameter(const std::vector<ParameterView>& parameters)
{
    for (const ParameterView& view : parameters) {
        const std::string name = NameKey(view.name);
        // Only whole seconds labels match, since the displayed number is later divided into a T30
        // in seconds without conversion; a label of "ms" is passed over.
        const bool inSeconds = view.label == "seconds" || view.label == "s" || view.label == "sec";
        if (inSeconds && (name.find("time") != std::string::npos || name.find("decay") != std::string::npos))
            return &view;
    }
    return nullptr;
}

} // namespace

void PrintDecayReport(std::FILE* out, const std::string& name, const analysis::DecayReport& report)
{
    std::fprintf(out, "%s: %d ch, %.0f Hz, %.2f s\n", name.c_str(), report.channels, report.sampleRate, report.seconds);
    std::fprintf(out, "peak %.1f dBFS at %.3f s, onset at %.3f s\n", report.peakDb, report.peakTime, report.onsetTime);
    // The line needs both figures; with only one of them measured it is left out.
    if (report.c50 && report.c80)
        std::fprintf(out, "early/late energy: C50 %.1f dB, C80 %.1f dB\n", *report.c50, *report.c80);
    std::fprintf(out, "\n  %-10s %9s %9s %9s %9s\n", "band", "EDT", "T20", "T30", "range");
    for (const analysis::BandDecay& band : report.bands)
        PrintRow(out, band);
    PrintRow(out, report.broadband);
    PrintNotes(out, report);
}

void PrintSoundReport(std::FILE* out, const analysis::SoundReport& report)
{
    using analysis::ChannelSound;
    using analysis::CoefficientText;
    using analysis::DecibelText;
    using analysis::MillisecondsText;
    std::fprintf(out, "\n  %-26s", "sound, from the start");
    // One heading per channel, in the order PrintSoundRow walks them, so that headings and figures
    // stay in step.
    for (std::size_t i = 0; i < report.channels.size(); ++i)
        std::fprintf(out, " %10s", report.channels.size() == 1 ? "mono" : i == 0 ? "left" : "right");
    std::fprintf(out, "\n");
    PrintSoundRow(out, "echo density 0.9 at", report, [](const ChannelSound& c) { return MillisecondsText(c.echoDensity.reaches09); });
    PrintSoundRow(out, "echo density 1.0 at", report, [](const ChannelSound& c) { return MillisecondsText(c.echoDensity.reaches10); });
    // The same time makes the label and picks the point on each channel's curve, so a time added
    // to kDensityTimes brings its own row.
    for (const double at : kDensityTimes)
        PrintSoundRow(out, "echo density at " + MillisecondsText(at), report,
                      [&](const ChannelSound& c) { return CoefficientText(c.echoDensity.At(at)); });
    PrintSoundRow(out, "coloration, 200-800 ms", report, [](const ChannelSound& c) { return DecibelText(c.coloration); });
    PrintSoundRow(out, "0 Hz under 100 Hz-10 kHz", report, [](const ChannelSound& c) { return DecibelText(c.dcUnderMidbandDb); });
    if (report.iacc)
        std::fprintf(out, "IACC: 0-80 ms %s, after 80 ms %s (at no lag %s)\n",
                     CoefficientText(report.iacc->early).c_str(), CoefficientText(report.iacc->late).c_str(),
                     CoefficientText(report.iacc->lateZeroLag).c_str());
    std::fprintf(out, "bass ratio: %s (T30 of 125 and 250 Hz over 500 Hz and 1 kHz)\n", CoefficientText(report.bassRatio).c_str());
    if (!report.octaveLevels.empty()) {
        std::fprintf(out, "octave levels, dB of the whole:");
        // The first level follows the colon after a space, and the later ones follow a comma.
        const char* separator = " ";
        for (const analysis::BandLevel& level : report.octaveLevels) {
            std::fprintf(out, "%s%s %.1f", separator, BandName(level.centreHz, BandLabel::kNamed).c_str(), level.levelDb);
            separator = ", ";
        }
        std::fprintf(out, "\n");
    }
}

void PrintDecaySummary(std::FILE* out, const analysis::DecayReport& report, const std::vector<ParameterView>& parameters)
{
    const analysis::BandDecay& b = report.broadband;
    std::fprintf(out, "decay, broadband: EDT %s, T20 %s, T30 %s", SecondsColumn(b.edt).c_str(), SecondsColumn(b.t20).c_str(),
                 SecondsColumn(b.t30).c_str());
    // Joins the line begun above, which is why the newline is printed separately afterwards.
    if (report.c80)
        std::fprintf(out, ", C80 %.1f dB", *report.c80);
    std::fprintf(out, "\n");
    PrintReverbTimeCheck(out, report, parameters);
    PrintNotes(out, report);
}

// Prints nothing when there is nothing to compare, so callers need not check first.
void PrintReverbTimeCheck(std::FILE* out, const analysis::DecayReport& report, const std::vector<ParameterView>& parameters)
{
    const analysis::BandDecay& b = report.broadband;
    const ParameterView* time = ReverbTimeParameter(parameters);
    // The test of t30 here is what allows it to be dereferenced below.
    if (!time || !b.t30)
        return;
    // Reads the number at the front of the display text. Text without one gives 0, which the test
    // below drops, and that also keeps the division from dividing by zero. A display of 2.50
    // against a measured 2.60 s gives 100 * (2.60 / 2.50 - 1), printed as +4.0 %.
    const double shown = std::strtod(time->display.c_str(), nullptr);
    if (shown > 0.0)
        std::fprintf(out, "%s shows %s %s; the measured broadband T30 %.2f s is %+.1f %% off it\n", time->name.c_str(),
                     time->display.c_str(), time->label.c_str(), *b.t30, 100.0 * (*b.t30 / shown - 1.0));
}

} // namespace corvalen::cli
