#pragma once

// The decay's figures as text, wherever they are shown: `corvalen analyze`,
// `ir`, `info --presets` and `fit`, the plot, and the editor's panel and
// report; and the measures of sound that `analyze` prints beside them. Seconds to two decimals, decibels to one, "--" where the analysis
// gives none.

#include <optional>
#include <string>

namespace corvalen::analysis {

// "1.44 s", "-6.0 dB", "--".
std::string SecondsText(const std::optional<double>& seconds);
std::string DecibelText(const std::optional<double>& decibels);
// The number alone: "1.44", or "--".
std::string SecondsNumber(const std::optional<double>& seconds);
// For a column of a table, the number right-aligned in six places:
// "  1.44 s", "  -6.0 dB"; "--" right-aligned one place short of a
// number's unit.
std::string SecondsColumn(const std::optional<double>& seconds);
std::string DecibelColumn(const std::optional<double>& decibels);

// The measures of sound: "600 ms" (seconds shown in whole milliseconds),
// "0.36" (a coefficient or ratio, to two decimals), "--".
std::string MillisecondsText(const std::optional<double>& seconds);
std::string CoefficientText(const std::optional<double>& value);

// How an octave band is named (its centre, 0 for broadband).
enum class BandLabel {
    kNamed,  // "125 Hz", "1 kHz", "broadband": tables and legends
    kShort,  // "125", "1k", "all": narrow columns
    kNumber, // "125", "1000", "all": text that a program reads back
};
std::string BandName(double centreHz, BandLabel label);

} // namespace corvalen::analysis
