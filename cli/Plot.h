#pragma once

// The decay analysis as a picture (PNG, through cairo): the energy decay
// curves of every octave band over the waveform's envelope, and the reverb
// time by band beside them.

#include "analysis/DecayAnalysis.h"

#include <string>

namespace corvalen::cli {

void PlotDecay(const std::string& pngPath, const std::string& title, const analysis::DecayReport& report);

} // namespace corvalen::cli
