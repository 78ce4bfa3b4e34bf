#include "formats/editor/ControlModel.h"

#include "core/Parameters.h"

#include <algorithm>
#include <cmath>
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
        std::snprintf(text, size, shown < 10.0f ? "%.2f s" : "%.1f s", shown);
    } else if (std::strcmp(unit, "m") == 0) {
        std::snprintf(text, size, "%.1f m", shown);
    } else if (std::strcmp(unit, "ms") == 0) {
        std::snprintf(text, size, "%.0f ms", shown);
    } else if (std::strcmp(unit, "Hz") == 0) {
        // A cut at the end of its range lets everything through.
        if (shown <= info.minShown && index == kLowCut || shown >= info.maxShown && index == kHighCut)
            std::snprintf(text, size, "off");
        else if (shown < 1000.0f)
            std::snprintf(text, size, "%.0f Hz", shown);
        else
            std::snprintf(text, size, "%.1f kHz", shown / 1000.0f);
    } else {
        std::snprintf(text, size, "%.3g %s", shown, unit);
    }
}

float DraggedPosition(float startPosition, double movedPixels, double widthPixels, bool fine)
{
    const double travel = movedPixels / std::max(widthPixels, 1.0) * (fine ? 0.1 : 1.0);
    return std::clamp(static_cast<float>(startPosition + travel), 0.0f, 1.0f);
}

float WheelPosition(float position, double steps, bool fine)
{
    return std::clamp(static_cast<float>(position + steps * (fine ? 0.001 : 0.01)), 0.0f, 1.0f);
}

} // namespace corvalen::editor
