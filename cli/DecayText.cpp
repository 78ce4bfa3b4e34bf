#include "cli/DecayText.h"

#include "cli/ParameterArgs.h"

#include <cstdlib>

namespace corvalen::cli {

namespace {

std::string Seconds(const std::optional<double>& value)
{
    if (!value)
        return "     --";
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f s", *value);
    return text;
}

void PrintRow(std::FILE* out, const analysis::BandDecay& band)
{
    std::fprintf(out, "  %-10s %9s %9s %9s %6.0f dB\n", BandName(band.centreHz).c_str(), Seconds(band.edt).c_str(),
                 Seconds(band.t20).c_str(), Seconds(band.t30).c_str(), band.rangeDb);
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

std::string BandName(double centreHz)
{
    if (centreHz <= 0.0)
        return "broadband";
    char text[32];
    if (centreHz >= 1000.0)
        std::snprintf(text, sizeof text, "%g kHz", centreHz / 1000.0);
    else
        std::snprintf(text, sizeof text, "%g Hz", centreHz);
    return text;
}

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
    std::fprintf(out, "decay, broadband: EDT %s, T20 %s, T30 %s", Seconds(b.edt).c_str(), Seconds(b.t20).c_str(), Seconds(b.t30).c_str());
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
