/*
 * Picks unit and precision by size, so that short lengths stay readable.
 */
#include "cli/Seconds.h"

#include <cstdio>

namespace corvalen::cli {

std::string ShowSeconds(double seconds)
{
    char text[32];
    if (seconds == 0.0)
        return "0 s";
    // Three decimals would show 0.0004 s as 0.000 s; in milliseconds it reads 0.40 ms.
    if (seconds < 0.01)
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    else if (seconds < 1.0)
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    else
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

} // namespace corvalen::cli
