#pragma once

// The options that set up the effect for render and ir: the module, its
// program or a factory preset, the built-in module's switches and mix
// controls, and its parameters by their own names (ParameterArgs.h),
// listed in the help.

#include "cli/EffectHost.h"
#include "cli/MixOptions.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace corvalen::cli {

class SetupOptions {
public:
    void AddTo(CLI::App& command);

    // Takes the parameters by name out of the words after the command, so
    // that the option parser never mistakes a value for a file name.
    void TakeParameters(std::vector<std::string>& words, const CLI::App& command);

    EffectSetup Setup() const;

private:
    std::optional<std::string> plugin_;
    std::optional<int> program_;
    std::vector<std::string> params_;
    bool smallRooms_ = false;
    bool smooth_ = false;
    MixOptions mix_;
    std::optional<std::string> preset_;
    std::vector<ParameterArg> byName_;
};

} // namespace corvalen::cli
