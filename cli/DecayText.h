#pragma once

// The decay analysis as text: the full table for analyze, a short summary
// for ir and demo; and the measures of sound that analyze prints after it.

#include "analysis/DecayAnalysis.h"
#include "analysis/SoundMeasures.h"
#include "cli/EffectHost.h"

#include <cstdio>
#include <string>
#include <vector>

namespace corvalen::cli {

void PrintDecayReport(std::FILE* out, const std::string& name, const analysis::DecayReport& report);
void PrintSoundReport(std::FILE* out, const analysis::SoundReport& report);

// Broadband times, set against the reverb time the module displays when it
// has a parameter in seconds named for time or decay.
void PrintDecaySummary(std::FILE* out, const analysis::DecayReport& report, const std::vector<ParameterView>& parameters);
void PrintReverbTimeCheck(std::FILE* out, const analysis::DecayReport& report, const std::vector<ParameterView>& parameters);

} // namespace corvalen::cli
