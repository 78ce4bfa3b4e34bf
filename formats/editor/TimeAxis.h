#pragma once

// The decay plot's time axis: a span that holds the decay, and ticks at
// round steps of it (0.1 s, not 0.125 s), so every label reads as a
// musician would write the time.

#include <vector>

namespace corvalen::editor {

struct TimeAxis {
    double span;  // s, the plot's width
    double step;  // s, between ticks, from 0 to the span
};

// The shortest span of the list that holds `seconds`, with its step.
inline TimeAxis TimeAxisFor(double seconds)
{
    static constexpr TimeAxis kAxes[] = {
        {0.1, 0.02}, {0.2, 0.05}, {0.5, 0.1}, {1.0, 0.2}, {2.0, 0.5}, {3.0, 0.5},  {5.0, 1.0},
        {10.0, 2.0}, {20.0, 5.0}, {30.0, 5.0}, {60.0, 10.0}, {120.0, 20.0},
    };
    for (const TimeAxis& axis : kAxes)
        if (seconds <= axis.span)
            return axis;
    return kAxes[sizeof kAxes / sizeof kAxes[0] - 1];
}

// The ticks' times, 0 and the span included; each a whole number of steps
// (rounded, so 0.3 is 0.3 and not 0.30000000000000004).
inline std::vector<double> TimeTicks(const TimeAxis& axis)
{
    std::vector<double> ticks;
    const int count = static_cast<int>(axis.span / axis.step + 0.5);
    for (int k = 0; k <= count; ++k)
        ticks.push_back(static_cast<double>(k) * axis.step);
    return ticks;
}

} // namespace corvalen::editor
