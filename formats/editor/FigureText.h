#pragma once

// The decay's figures as the editor writes them: "1.44 s", "-6.0 dB", "--"
// where the analysis gives none (as `corvalen analyze` prints them, to two
// and one decimals).

#include <optional>
#include <string>

namespace corvalen::editor {

std::string SecondsText(const std::optional<double>& seconds);
std::string DecibelText(const std::optional<double>& decibels);
// The number alone: "1.44", or "--".
std::string SecondsNumber(const std::optional<double>& seconds);

} // namespace corvalen::editor
