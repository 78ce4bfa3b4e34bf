#include "cli/Seconds.h"

#include "cli/CliError.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace corvalen::cli {

double ParseSeconds(const std::string& option, const std::string& text, double maximum)
{
    char range[64];
    std::snprintf(range, sizeof range, "from 0 to %g s", maximum);
    std::string_view number = text;
    double scale = 1.0;
    if (number.ends_with("ms")) {
        number.remove_suffix(2);
        scale = 1e-3;
    } else if (number.ends_with("s")) {
        number.remove_suffix(1);
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        throw CliError(ExitStatus::kUsage, option + " wants a length in seconds " + range + " (2.5, 2.5s or 2500ms), got '" + text + "'");
    value *= scale;
    if (value < 0.0 || value > maximum)
        throw CliError(ExitStatus::kUsage, option + " " + text + " is out of range: " + range);
    return value;
}

std::string ShowSeconds(double seconds)
{
    char text[32];
    if (seconds == 0.0)
        return "0 s";
    if (seconds < 0.01)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else if (seconds < 1.0)
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

} // namespace corvalen::cli
