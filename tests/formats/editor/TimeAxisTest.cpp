// The decay plot's time axis: the span holds the decay, and every tick's
// label is a round time, the ends included.

#include "formats/editor/TimeAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace corvalen::editor {
namespace {

// The label the plot draws for a tick.
std::string Label(double t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%g", t);
    return text;
}

TEST(TimeAxis, EveryTickIsARoundTimeAndTheSpanHoldsTheDecay)
{
    // Decays from a booth's to the longest hall's, and exactly at a span.
    for (const double seconds : {0.004, 0.1, 0.13, 0.38, 0.5, 0.77, 1.4, 2.6, 3.0, 4.03, 8.19, 17.0, 29.0, 45.0, 100.0}) {
        SCOPED_TRACE(seconds);
        const TimeAxis axis = TimeAxisFor(seconds);
        EXPECT_GE(axis.span, seconds);
        const std::vector<double> ticks = TimeTicks(axis);
        ASSERT_GE(ticks.size(), 3u);
        EXPECT_LE(ticks.size(), 11u) << "too many to read";
        EXPECT_EQ(ticks.front(), 0.0);
        EXPECT_EQ(Label(ticks.back()), Label(axis.span));
        for (const double t : ticks) {
            // One significant figure past the step's: 0.1, 0.25 never 0.125.
            const std::string label = Label(t);
            EXPECT_LE(label.size(), 4u) << label;
            const double steps = t / axis.step;
            EXPECT_NEAR(steps, std::round(steps), 1e-9) << label;
        }
    }
}

TEST(TimeAxis, ALongerDecayNeverGetsAShorterSpan)
{
    double last = 0.0;
    for (double seconds = 0.01; seconds < 130.0; seconds *= 1.07) {
        const double span = TimeAxisFor(seconds).span;
        EXPECT_GE(span, last) << seconds;
        last = span;
    }
}

} // namespace
} // namespace corvalen::editor
