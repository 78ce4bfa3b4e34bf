#pragma once

// Corvalen's response to a unit impulse on both inputs, as `corvalen ir`
// renders the built-in module's: the impulse a block of one frame, then
// silence in blocks of kBlockFrames until the tail rule ends it. The
// engine is the plug-in's own, built for the rate and tuned to the
// settings as a fresh instance would be. The editor draws its decay,
// `corvalen fit` searches with it and the presets' figures are measured on
// it, so each shows what the command line prints for the same settings.

#include "analysis/Audio.h"
#include "engine/Settings.h"
#include "response/TailRule.h"

#include <functional>
#include <optional>

namespace corvalen::response {

// The settings with Dry off and Wet at 0 dB, the rest as they are: the
// room alone, as its figures are measured and quoted, whatever the mix.
Settings WetOnly(const Settings& settings);

// Nothing when `stale` says, between blocks, that the answer is no longer
// wanted, or when the engine cannot be built.
std::optional<analysis::Audio> RenderRoomResponse(const Settings& settings, double sampleRate, const TailRule& rule,
                                                  const std::function<bool()>& stale);

} // namespace corvalen::response
