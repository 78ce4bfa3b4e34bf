/*
 * Turns optional figures into short strings for display. Apart from band names, each function
 * checks its optional and either formats the number through the shared printf helper or returns a
 * dash placeholder.
 */
#include "analysis/FigureText.h"

#include <cstdio>

namespace corvalen::analysis {

namespace {

std::string Format(const char* format, double value)
{
    // snprintf cuts a longer result to 31 characters, so an outsized value is shortened, not
    // written past the array.
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::string SecondsNumber(const std::optional<double>& seconds)
{
    return seconds ? Format("%.2f", *seconds) : "--";
}

std::string SecondsText(const std::optional<double>& seconds)
{
    return seconds ? SecondsNumber(seconds) + " s" : "--";
}

std::string DecibelText(const std::optional<double>& decibels)
{
    return decibels ? Format("%.1f dB", *decibels) : "--";
}

std::string SecondsColumn(const std::optional<double>& seconds)
{
    // Six is a minimum width: 1000.00 takes seven places and pushes its unit right.
    return seconds ? Format("%6.2f s", *seconds) : "     --";
}

std::string DecibelColumn(const std::optional<double>& decibels)
{
    return decibels ? Format("%6.1f dB", *decibels) : "      --";
}

std::string MillisecondsText(const std::optional<double>& seconds)
{
    return seconds ? Format("%.0f ms", *seconds * 1000.0) : "--";
}

std::string CoefficientText(const std::optional<double>& value)
{
    return value ? Format("%.2f", *value) : "--";
}

std::string BandName(double centreHz, BandLabel label)
{
    if (centreHz <= 0.0)
        return label == BandLabel::kNamed ? "broadband" : "all";
    switch (label) {
    case BandLabel::kNamed:
        // %g drops trailing zeros: 2000 gives "2 kHz", 62.5 gives "62.5 Hz".
        return centreHz >= 1000.0 ? Format("%g kHz", centreHz / 1000.0) : Format("%g Hz", centreHz);
    case BandLabel::kShort:
        return centreHz >= 1000.0 ? Format("%gk", centreHz / 1000.0) : Format("%g", centreHz);
    case BandLabel::kNumber:
        break;
    }
    // The cast drops a fraction: 62.5 gives "62".
    return std::to_string(static_cast<int>(centreHz));
}

} // namespace corvalen::analysis
