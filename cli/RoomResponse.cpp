#include "cli/RoomResponse.h"

#include "analysis/DecayAnalysis.h"

#include "engine/Parameters.h"

#include "response/RoomResponse.h"

#include <new>

namespace corvalen::cli {

using analysis::Audio;
using analysis::BandDecay;
using analysis::DecayReport;
using analysis::DecayDetail;
using analysis::AnalyzeDecay;

namespace {

std::optional<double> MeanT30(const DecayReport& report, double lowHz, double highHz)
{
    double sum = 0.0;
    int count = 0;
    for (const BandDecay& band : report.bands)
        if (band.centreHz >= lowHz && band.centreHz <= highHz && band.t30) {
            sum += *band.t30;
            ++count;
        }
    if (count != 2)
        return std::nullopt;
    return sum / count;
}

} // namespace

Audio RenderWetResponse(const Settings& settings, double rate, double rangeDb)
{
    std::optional<Audio> response = response::RenderRoomResponse(response::WetOnly(settings), rate, response::ImpulseTail(rangeDb), [] { return false; });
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
    if (withBands) {
        const auto low = MeanT30(report, 125.0, 250.0);
        const auto mid = MeanT30(report, 500.0, 1000.0);
        if (low && mid)
            figures.bassRatio = *low / *mid;
    }
    return figures;
}

RoomFigures MeasureRoom(const Settings& settings, bool withBands, double rangeDb)
{
    return MeasureRoom(RenderWetResponse(settings, kMeasureRate, rangeDb), withBands);
}

} // namespace corvalen::cli
