/*
 * Turns optional figures into text with fixed decimals, an empty one becoming "--" with no unit
 * after it; snprintf cuts anything past 31 characters, so the buffer cannot overflow.
 */
#include "formats/editor/FigureText.h"

#include <cstdio>

namespace corvalen::editor {

std::string SecondsNumber(const std::optional<double>& seconds)
{
    if (!seconds)
        return "--";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *seconds);
    return text;
}

std::string SecondsText(const std::optional<double>& seconds)
{
    return seconds ? SecondsNumber(seconds) + " s" : "--";
}

std::string DecibelText(const std::optional<double>& decibels)
{
    if (!decibels)
        return "--";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", *decibels);
    return text;
}

} // namespace corvalen::editor
