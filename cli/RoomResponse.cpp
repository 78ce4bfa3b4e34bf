#include "cli/RoomResponse.h"

#include "analysis/DecayAnalysis.h"

#include "engine/Corvalen.h"
#include "engine/Parameters.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace corvalen::cli {

using analysis::Audio;
using analysis::BandDecay;
using analysis::DecayReport;
using analysis::DecayDetail;
using analysis::AnalyzeDecay;

namespace {

constexpr std::int32_t kBlock = 4096;
constexpr double kLongestSeconds = 60.0;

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
    const auto floor = static_cast<float>(std::pow(10.0, -rangeDb / 20.0));
    Settings wet = settings;
    wet.values[kDryLevel] = 0.0f; // off
    wet.values[kWetLevel] = 1.0f; // 0 dB
    const auto engine = std::make_unique<Corvalen>(static_cast<std::int32_t>(rate));
    Tune(*engine, wet);

    Audio response;
    response.sampleRate = rate;
    response.channels.resize(2);
    const auto longest = static_cast<std::size_t>(kLongestSeconds * rate);
    std::vector<float> inL(kBlock, 0.0f), inR(kBlock, 0.0f), outL(kBlock), outR(kBlock);
    inL[0] = inR[0] = 1.0f;
    float peak = 0.0f;
    while (response.Frames() < longest) {
        engine->PerformDSPLoop(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        inL[0] = inR[0] = 0.0f;
        float blockPeak = 0.0f;
        for (std::int32_t n = 0; n < kBlock; ++n)
            blockPeak = std::max({blockPeak, std::fabs(outL[n]), std::fabs(outR[n])});
        response.channels[0].insert(response.channels[0].end(), outL.begin(), outL.end());
        response.channels[1].insert(response.channels[1].end(), outR.begin(), outR.end());
        peak = std::max(peak, blockPeak);
        if (peak > 0.0f && blockPeak < peak * floor)
            break;
    }
    // The analysis holds a few copies of this length beside it: no room
    // to spare from the growing.
    for (auto& channel : response.channels)
        channel.shrink_to_fit();
    return response;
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
