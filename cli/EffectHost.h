#pragma once

// The effect the tool drives: the built-in Corvalen module linked into the
// program, or any VST 2 module file, opened and set up the way a host sets
// one up before it plays: rate, block size, program, parameters, then
// switched on.

#include "cli/MixOptions.h"
#include "cli/ParameterArgs.h"

#include "hosts/vst2/Host.h"
#include "response/TailRule.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::cli {

inline constexpr int kBlockFrames = response::kBlockFrames;

struct EffectSetup {
    std::optional<std::string> modulePath; // none: the built-in module
    std::optional<int> program;
    std::vector<ParameterArg> parameters;
    bool smallRooms = false; // the built-in module's switch beyond its eight parameters
    bool smooth = false;     // the built-in module's engine in the smooth mode
    // The built-in module's mix controls (core/Parameters.h), each a
    // setting's index and its normalized value, beyond the VST 2 module's
    // parameters as small rooms is.
    MixSettings mix = {};
    // A factory preset (FactoryPresets.h) applied before the parameters, so
    // that they change what it sets; the built-in module's only.
    std::optional<std::string> preset = {};
};

// Throws a module error when the file does not load or what it gives is not
// a VST 2 effect that can process audio.
std::unique_ptr<vst2::Effect> OpenEffect(const std::optional<std::string>& modulePath);

// The module's name for messages: the file, or "built-in".
std::string ModuleLabel(const std::optional<std::string>& modulePath);

// Opens, applies program and parameters, sets the rate and switches the
// effect on (effMainsChanged 1, then effStartProcess).
std::unique_ptr<vst2::Effect> StartEffect(const EffectSetup& setup, double sampleRate);

struct ParameterView {
    std::string name;
    std::string display;
    std::string label;
    float value;
};

std::vector<ParameterView> ReadParameters(vst2::Effect& effect);
// withRanges: the built-in module's range of each, in its unit.
void PrintParameters(std::FILE* out, vst2::Effect& effect, bool withRanges = false);

} // namespace corvalen::cli
