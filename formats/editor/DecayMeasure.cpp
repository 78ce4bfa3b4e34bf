/*
 * Renders the room response for a set of settings and analyses its decay, and tells whether two
 * such requests are the same.
 */
#include "formats/editor/DecayMeasure.h"

#include "response/RoomResponse.h"

namespace corvalen::editor {

bool SameDecaySettings(const DecaySettings& a, const DecaySettings& b)
{
    if (a.sampleRate != b.sampleRate || !SameValue(a.settings.tapDecayTime, b.settings.tapDecayTime))
        return false;
    for (int i = 0; i < kNumSettings; ++i)
        if (!SameValue(a.settings.values[i], b.settings.values[i]))
            return false;
    return true;
}

std::optional<analysis::DecayReport> MeasureDecay(const DecaySettings& settings, const std::function<bool()>& stale,
                                                  const analysis::ForEach& forEach)
{
    // Tuned as the core tunes a new engine to the settings it holds.
    std::optional<analysis::Audio> response =
        response::RenderRoomResponse(settings.settings, settings.sampleRate, response::ImpulseTail(), stale);
    // The settings may move on after the last check made while rendering. The analysis is not
    // handed `stale`, so this is the last point at which an unwanted answer can be dropped before
    // that work starts.
    if (!response || stale())
        return std::nullopt;
    if (forEach)
        return analysis::AnalyzeDecay(*response, analysis::DecayDetail::kFull, forEach);
    return analysis::AnalyzeDecay(*response);
}

} // namespace corvalen::editor
