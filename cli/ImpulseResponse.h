#pragma once

// corvalen ir OUT: the effect's answer to a unit impulse on every input.

#include "engine/Corvalen.h"
#include "cli/EffectHost.h"

#include <optional>
#include <string>

namespace corvalen::cli {

struct ImpulseRequest {
    std::string output;
    EffectSetup setup;
    double sampleRate = 44100.0;
    std::optional<double> seconds; // the whole length; none: until 100 dB below the peak, at most 60 s, at least the analysis's shortest decay
    std::optional<double> tailSeconds; // or the length after the impulse's own frame
    bool quiet = false;
};

// The rates the built-in module is made for; files at others are refused.
inline constexpr double kMinRate = Corvalen::kMinSampleRate;
inline constexpr double kMaxRate = Corvalen::kMaxSampleRate;

// Writes the response as a float file in OUT's container, until it has
// fallen 100 dB below its peak (at most 60 s, at least long enough for the
// analysis to measure) or for the seconds asked, then
// prints the decay it measures unless asked to be quiet.
void WriteImpulseResponse(const ImpulseRequest& request);

} // namespace corvalen::cli
