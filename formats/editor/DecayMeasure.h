#pragma once

// The decay of a set of settings as the editor shows it: the response of an
// engine of the editor's own, rendered by the rule `corvalen ir` renders
// with (response/RoomResponse.h), measured by the same analysis as
// `corvalen analyze`. So the figures the editor shows are the ones the
// command line prints for the same settings.

#include "analysis/DecayAnalysis.h"
#include "engine/Settings.h"

#include <functional>
#include <optional>

namespace corvalen::editor {

// The settings as the plug-in's core holds them, the decay the early
// reflections keep included, and the rate to measure at.
struct DecaySettings {
    Settings settings;
    double sampleRate;
};

// Whether two requests measure the same: the same rate and every value the
// same (or both NaN), the early reflections' decay too.
bool SameDecaySettings(const DecaySettings& a, const DecaySettings& b);

// Nothing when `stale` says, between blocks, that the answer is no longer
// wanted (the settings moved on), or when the engine cannot be built.
// The analysis's bands go through `forEach` when one is given (side by
// side on threads to spare), one after another otherwise.
std::optional<analysis::DecayReport> MeasureDecay(const DecaySettings& settings, const std::function<bool()>& stale,
                                                  const analysis::ForEach& forEach = {});

} // namespace corvalen::editor
