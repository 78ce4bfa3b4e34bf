/*
 * Writes single lines of text to standard error, and only when an environment variable is set. One
 * printf-style function holds that test and does the writing; the other two put the decay figures
 * and the menu's visible rows into strings and pass them through it.
 */
#include "formats/editor/Report.h"

#include "formats/editor/DecayWorker.h"
#include "formats/editor/PresetMenu.h"
#include "analysis/FigureText.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvalen::editor {

void Report(const char* format, ...)
{
    // Read once, at the first call, so setting or clearing the variable later in the process
    // changes nothing; an empty value still counts as set.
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
        // Each band brings its own leading space, so the format below has none before its last %s
        // and a report without bands ends cleanly.
        bands += ' ';
        bands += BandName(band.centreHz, BandLabel::kNumber);
        bands += ':';
        bands += SecondsNumber(band.t30);
    }
    Report("decay T30 %s EDT %s C80 %s rate %.0f in %.3f s; T30 by band%s", SecondsText(report.broadband.t30).c_str(),
           SecondsText(report.broadband.edt).c_str(), DecibelText(report.c80).c_str(), report.sampleRate, result.seconds,
           bands.c_str());
}

void ReportPresetMenu(const PresetMenu& menu, const PresetList& presets)
{
    if (!menu.IsOpen()) {
        Report("menu closed");
        return;
    }
    using layout::MenuColumn;
    std::string rows[2];
    for (const MenuColumn column : {MenuColumn::kGroups, MenuColumn::kPresets}) {
        std::string& text = rows[column == MenuColumn::kGroups ? 0 : 1];
        // At gives -1 both past the last entry and past the last visible row, so the loop needs no
        // row count of its own.
        for (int row = 0; menu.At(column, row) >= 0; ++row) {
            const int entry = menu.At(column, row);
            text += (row == 0 ? "" : "|") + (column == MenuColumn::kGroups ? presets.GroupName(entry) : presets.At(entry).title);
        }
    }
    Report("menu open %s; groups from %d: %s; presets from %d: %s",
           menu.ShownGroup() >= 0 ? presets.GroupName(menu.ShownGroup()).c_str() : "-", menu.FirstRow(MenuColumn::kGroups),
           rows[0].c_str(), menu.FirstRow(MenuColumn::kPresets), rows[1].c_str());
}

} // namespace corvalen::editor
