#pragma once

// The built-in module's mix controls as options of render, ir and fit:
// --predelay, --width, --low-cut, --high-cut (each in the forms of its
// unit, "off" for a cut) and --balanced-input; and the dense voice's:
// --dense, --modulation and --bass-decay.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvalen::cli {

// A setting beyond the eight and its normalized value.
using MixSettings = std::vector<std::pair<int, float>>;

class MixOptions {
public:
    void AddTo(CLI::App& command);
    // Each given in its unit and range; throws a usage error naming the
    // range for a value out of it or in another unit.
    MixSettings Settings() const;

private:
    std::optional<std::string> predelay_, width_, lowCut_, highCut_, modulation_, bassDecay_;
    bool balancedInput_ = false;
    bool dense_ = false;
};

// The option of a setting beyond the eight: its symbol, '-' for '_'
// ("low-cut" for low_cut).
std::string MixOptionName(int setting);

// The settings as options again, each after a space: " --predelay 30ms".
std::string MixOptionsText(const MixSettings& mix);

} // namespace corvalen::cli
