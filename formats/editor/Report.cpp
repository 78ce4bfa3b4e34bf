#include "formats/editor/Report.h"

#include "formats/editor/DecayWorker.h"
#include "analysis/FigureText.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvalen::editor {

void Report(const char* format, ...)
{
    static const bool enabled = std::getenv("CORVALEN_EDITOR_REPORT") != nullptr;
    if (!enabled)
        return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ReportDecay(const DecayResult& result)
{
    using namespace analysis;
    const DecayReport& report = result.report;
    std::string bands;
    for (const BandDecay& band : report.bands) {
        bands += ' ';
        bands += BandName(band.centreHz, BandLabel::kNumber);
        bands += ':';
        bands += SecondsNumber(band.t30);
    }
    Report("decay T30 %s EDT %s C80 %s rate %.0f in %.3f s; T30 by band%s", SecondsText(report.broadband.t30).c_str(),
           SecondsText(report.broadband.edt).c_str(), DecibelText(report.c80).c_str(), report.sampleRate, result.seconds,
           bands.c_str());
}

} // namespace corvalen::editor
