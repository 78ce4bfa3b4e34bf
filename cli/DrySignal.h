#pragma once

// The demo's dry signal, made in code and the same on every run: a short
// phrase of drum hits, then a sustained chord that stops dead, so that both
// the early reflections and the long tail have something to show.

#include "analysis/Audio.h"

namespace corvalen::cli {

analysis::Audio SynthesizeDrySignal(double sampleRate);

} // namespace corvalen::cli
