#pragma once

// Whether a sound is a decaying response at all, before decay times are
// read off it: music or a steady tone gives a Schroeder curve too, and
// numbers from it (an EDT of twenty minutes) would look like a measurement.

#include <optional>
#include <string>

namespace corvalen::analysis {
struct Audio;
}

namespace corvalen::cli {

// Nothing for a response that starts, peaks soon and then falls; otherwise
// a reason in words ("its level rises again by 14 dB 3.2 s after its peak").
std::optional<std::string> WhyNotADecay(const analysis::Audio& audio);

} // namespace corvalen::cli
