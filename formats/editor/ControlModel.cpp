/*
 * Turns parameter values into what an editor control needs, and back: a position from 0 to 1, a
 * text to show, and a value read from typed text. Shown values, in the parameter's own unit, are
 * the common currency, and the conversions to and from positions rest on the core's parameter
 * functions. TypingStart cuts down what FormatValue writes, and TypedShown reads such text back,
 * so the words and units of those two must stay in step. Drags and wheel steps work on positions
 * alone. Nothing here keeps state between calls.
 */
#include "formats/editor/ControlModel.h"

#include "core/Parameters.h"
#include "core/Words.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace corvalen::editor {

float PositionOf(int index, float shown)
{
    return NormalizedValue(index, shown);
}

float ShownAt(int index, float position)
{
    return static_cast<float>(HostValue(index, std::clamp(position, 0.0f, 1.0f)));
}

float DefaultShown(int index)
{
    return static_cast<float>(corvalen::DefaultShown(index));
}

bool IsSwitch(int index)
{
    return Parameter(index).isSwitch;
}

void FormatValue(int index, float shown, char* text, std::size_t size)
{
    const ParameterInfo& info = Parameter(index);
    const char* unit = info.unit;
    if (IsSwitch(index)) {
        std::snprintf(text, size, "%s", shown >= 0.5f ? "on" : "off");
    } else if (std::strcmp(unit, "dB") == 0) {
        // The floor is off, not quiet: the path is cut.
        if (shown <= kMinLevelDb)
            std::snprintf(text, size, "off");
        else
            std::snprintf(text, size, "%.1f dB", shown);
    } else if (std::strcmp(unit, "%") == 0) {
        std::snprintf(text, size, "%.0f %%", shown);
    } else if (std::strcmp(unit, "s") == 0) {
        // Two decimals below ten seconds, one from there on: 2.5 gives "2.50 s", 12.5 gives "12.5
        // s".
        std::snprintf(text, size, shown < 10.0f ? "%.2f s" : "%.1f s", shown);
    } else if (std::strcmp(unit, "m") == 0) {
        std::snprintf(text, size, "%.1f m", shown);
    } else if (std::strcmp(unit, "ms") == 0) {
        std::snprintf(text, size, "%.0f ms", shown);
    } else if (std::strcmp(unit, "Hz") == 0) {
        // A cut at the end of its range lets everything through.
        if ((shown <= info.minShown && index == kLowCut) || (shown >= info.maxShown && index == kHighCut))
            std::snprintf(text, size, "off");
        else if (shown < 1000.0f)
            std::snprintf(text, size, "%.0f Hz", shown);
        else
            std::snprintf(text, size, "%.1f kHz", shown / 1000.0f);
    } else {
        std::snprintf(text, size, "%.3g %s", shown, unit);
    }
}

namespace {

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

// Empty when the text is no finite number or carries a foreign unit; a number out of range is
// clamped, not refused.
std::optional<float> TypedShown(int index, const std::string& typed)
{
    const ParameterInfo& info = Parameter(index);
    const std::string text = Trimmed(typed);
    double value;
    if (SameIgnoringCase(text, "off") && (IsSwitch(index) || std::strcmp(info.unit, "dB") == 0 || index == kLowCut)) {
        value = info.minShown;
    } else if (SameIgnoringCase(text, "off") && index == kHighCut) {
        // The high cut's open end is the top of its range.
        value = info.maxShown;
    } else if (SameIgnoringCase(text, "on") && IsSwitch(index)) {
        value = info.maxShown;
    } else {
        char* end = nullptr;
        value = std::strtod(text.c_str(), &end);
        // strtod also accepts "inf" and "nan", so having read something is not enough.
        if (end == text.c_str() || !std::isfinite(value))
            return std::nullopt;
        // The unit may follow; anything else is not a value.
        const std::string rest = Trimmed(end);
        // Only kHz scales: "1.2 kHz" becomes 1200, while a bare "1.2" stays 1.2 Hz and is then
        // clamped to the range.
        if (std::strcmp(info.unit, "Hz") == 0 && SameIgnoringCase(rest, "kHz"))
            value *= 1000.0;
        else if (!rest.empty() && !SameIgnoringCase(rest, info.unit))
            return std::nullopt;
    }
    // A number typed for a switch snaps to the nearer end, the midpoint counting as on.
    if (IsSwitch(index))
        return value >= 0.5 * (info.minShown + info.maxShown) ? info.maxShown : info.minShown;
    // The trip through the position gives the same value a control set to that position would
    // show.
    return ShownAt(index, PositionOf(index, static_cast<float>(std::clamp<double>(value, info.minShown, info.maxShown))));
}

std::string TypingStart(int index, float shown)
{
    char text[32];
    FormatValue(index, shown, text, sizeof text);
    std::string start = text;
    // kHz stays: the number alone would be read in Hz.
    const std::size_t space = start.find(' ');
    // "on" and "off" have no space and stay whole; "75 %" becomes "75".
    if (space == std::string::npos || start.substr(space + 1) == "kHz")
        return start;
    return start.substr(0, space);
}

float DraggedPosition(float startPosition, double movedPixels, double widthPixels, bool fine)
{
    // A drag across the full width covers the whole range, or a tenth of it when fine; the floor
    // of one pixel prevents a division by zero.
    const double travel = movedPixels / std::max(widthPixels, 1.0) * (fine ? 0.1 : 1.0);
    return std::clamp(static_cast<float>(startPosition + travel), 0.0f, 1.0f);
}

float WheelPosition(float position, double steps, bool fine)
{
    // A step is a hundredth of the range, a thousandth when fine.
    return std::clamp(static_cast<float>(position + steps * (fine ? 0.001 : 0.01)), 0.0f, 1.0f);
}

} // namespace corvalen::editor
