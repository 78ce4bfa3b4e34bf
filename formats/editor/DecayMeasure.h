#pragma once

// The decay of a set of settings as the editor shows it: the impulse
// response of an engine of the editor's own, rendered as `corvalen ir`
// renders it (a unit impulse on both inputs, then silence in blocks of 512
// until the output has stayed 100 dB below its peak for a second, at most
// a minute, and at least the analysis's shortest decay past its loudest
// block), measured by the same analysis as `corvalen analyze`. So the
// figures the editor shows are the ones the command line prints for the
// same settings.

#include "engine/Settings.h"
#include "analysis/Audio.h"
#include "analysis/DecayAnalysis.h"

#include <functional>
#include <optional>

namespace corvalen::editor {

// The settings as the plug-in's core holds them, the decay the early
// reflections keep included, and the rate to measure at.
struct DecaySettings {
    Settings settings;
    double sampleRate;
};

// Nothing when `stale` says, between blocks, that the answer is no longer
// wanted (the settings moved on), or when the engine cannot be built.
// The analysis's bands go through `forEach` when one is given (side by
// side on threads to spare), one after another otherwise.
std::optional<analysis::DecayReport> MeasureDecay(const DecaySettings& settings, const std::function<bool()>& stale,
                                                  const analysis::ForEach& forEach = {});

// The response alone, as measured.
std::optional<analysis::Audio> RenderImpulseResponse(const DecaySettings& settings, const std::function<bool()>& stale);

} // namespace corvalen::editor
