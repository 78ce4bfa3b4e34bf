#include "cli/DecayText.h"

#include "cli/ParameterArgs.h"

#include "analysis/FigureText.h"

#include <cstdlib>

namespace corvalen::cli {

namespace {

using analysis::BandLabel;
using analysis::BandName;
using analysis::SecondsColumn;

void PrintRow(std::FILE* out, const analysis::BandDecay& band)
{
    std::fprintf(out, "  %-10s %9s %9s %9s %6.0f dB\n", BandName(band.centreHz, BandLabel::kNamed).c_str(),
                 SecondsColumn(band.edt).c_str(), SecondsColumn(band.t20).c_str(), SecondsColumn(band.t30).c_str(), band.rangeDb);
}

void PrintNotes(std::FILE* out, const analysis::DecayReport& report)
{
    for (const std::string& note : report.notes)
        std::fprintf(out, "note: %s\n", note.c_str());
}

const ParameterView* ReverbTimeParameter(const std::vector<ParameterView>& parameters)
{
    for (const ParameterView& view : parameters) {
        const std::string name = NameKey(view.name);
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
    if (report.c50 && report.c80)
        std::fprintf(out, "early/late energy: C50 %.1f dB, C80 %.1f dB\n", *report.c50, *report.c80);
    std::fprintf(out, "\n  %-10s %9s %9s %9s %9s\n", "band", "EDT", "T20", "T30", "range");
    for (const analysis::BandDecay& band : report.bands)
        PrintRow(out, band);
    PrintRow(out, report.broadband);
    PrintNotes(out, report);
}

void PrintDecaySummary(std::FILE* out, const analysis::DecayReport& report, const std::vector<ParameterView>& parameters)
{
    const analysis::BandDecay& b = report.broadband;
    std::fprintf(out, "decay, broadband: EDT %s, T20 %s, T30 %s", SecondsColumn(b.edt).c_str(), SecondsColumn(b.t20).c_str(),
                 SecondsColumn(b.t30).c_str());
    if (report.c80)
        std::fprintf(out, ", C80 %.1f dB", *report.c80);
    std::fprintf(out, "\n");
    PrintReverbTimeCheck(out, report, parameters);
    PrintNotes(out, report);
}

void PrintReverbTimeCheck(std::FILE* out, const analysis::DecayReport& report, const std::vector<ParameterView>& parameters)
{
    const analysis::BandDecay& b = report.broadband;
    const ParameterView* time = ReverbTimeParameter(parameters);
    if (!time || !b.t30)
        return;
    const double shown = std::strtod(time->display.c_str(), nullptr);
    if (shown > 0.0)
        std::fprintf(out, "%s shows %s %s; the measured broadband T30 %.2f s is %+.1f %% off it\n", time->name.c_str(),
                     time->display.c_str(), time->label.c_str(), *b.t30, 100.0 * (*b.t30 / shown - 1.0));
}

} // namespace corvalen::cli
