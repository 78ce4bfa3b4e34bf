/*
 * Renders the effect's wet response to an impulse and reduces it to a few room figures. The
 * overload that takes settings renders at kMeasureRate and hands the result to the one that takes
 * a response, where the decay analysis does the measuring.
 */
#include "cli/RoomResponse.h"

#include "analysis/DecayAnalysis.h"

#include "engine/Parameters.h"

#include "response/RoomResponse.h"

#include <new>

namespace corvalen::cli {

using analysis::Audio;
using analysis::DecayReport;
using analysis::DecayDetail;
using analysis::AnalyzeDecay;

Audio RenderWetResponse(const Settings& settings, double rate, double rangeDb)
{
    // Works on a copy, so the caller's own Dry and Wet stay as they were.
    Settings wet = settings;
    wet.values[kDryLevel] = 0.0f; // off
    wet.values[kWetLevel] = 1.0f; // 0 dB
    // An empty result is reported as std::bad_alloc.
    std::optional<Audio> response = response::RenderRoomResponse(wet, rate, response::ImpulseTail(rangeDb), [] { return false; });
    if (!response)
        throw std::bad_alloc();
    // The analysis holds a few copies of this length beside it: no room
    // to spare from the growing.
    for (auto& channel : response->channels)
        channel.shrink_to_fit();
    return *std::move(response);
}

RoomFigures MeasureRoom(const Audio& response, bool withBands)
{
    const DecayReport report = AnalyzeDecay(response, withBands ? DecayDetail::kLowBands : DecayDetail::kBroadband);
    RoomFigures figures;
    figures.t30 = report.broadband.t30;
    figures.edt = report.broadband.edt;
    figures.c80 = report.c80;
    // Without bands the ratio stays empty, which tells callers it was not measured.
    if (withBands)
        figures.bassRatio = analysis::BassRatio(report);
    return figures;
}

RoomFigures MeasureRoom(const Settings& settings, bool withBands, double rangeDb)
{
    return MeasureRoom(RenderWetResponse(settings, kMeasureRate, rangeDb), withBands);
}

} // namespace corvalen::cli
