#pragma once

// The sounds the editor offers to start from, each a name and a value for
// every parameter, normalized as the bank holds them. Choosing one sends its
// values to the host as parameter changes, so every host records and saves
// the choice as it saves any setting, CLAP's too, which has no programs.

#include "core/Parameters.h"

#include <string>
#include <vector>

namespace corvalen::editor {

struct Preset {
    std::string name;
    float values[kNumSettings];
};

// The factory presets, the programs a host lists.
std::vector<Preset> AvailablePresets();

// The preset whose values the settings show (in the units, as the host
// hands them to the editor), or -1.
int MatchingPreset(const std::vector<Preset>& presets, const float* shown);

} // namespace corvalen::editor
