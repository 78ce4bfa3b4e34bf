// The figures' text, as every table, panel and report shows it: rounding,
// the place of "--", and each way of naming a band.

#include "analysis/FigureText.h"

#include <gtest/gtest.h>

namespace corvalen::analysis {
namespace {

TEST(FigureText, RoundsAndMarksWhatIsMissing)
{
    const std::optional<double> none;
    EXPECT_EQ(SecondsText(1.444), "1.44 s");
    EXPECT_EQ(SecondsText(none), "--");
    EXPECT_EQ(SecondsNumber(0.005), "0.01");
    EXPECT_EQ(SecondsNumber(none), "--");
    EXPECT_EQ(DecibelText(-6.04), "-6.0 dB");
    EXPECT_EQ(DecibelText(none), "--");
    // Columns keep the numbers' places, whatever the width.
    EXPECT_EQ(SecondsColumn(1.444), "  1.44 s");
    EXPECT_EQ(SecondsColumn(123.456), "123.46 s");
    EXPECT_EQ(SecondsColumn(none), "     --");
    EXPECT_EQ(DecibelColumn(-12.85), " -12.8 dB");
    EXPECT_EQ(DecibelColumn(none), "      --");
    EXPECT_EQ(MillisecondsText(0.0144), "14 ms");
    EXPECT_EQ(MillisecondsText(0.8155), "816 ms");
    EXPECT_EQ(MillisecondsText(none), "--");
    EXPECT_EQ(CoefficientText(0.355), "0.35");
    EXPECT_EQ(CoefficientText(-0.054), "-0.05");
    EXPECT_EQ(CoefficientText(none), "--");
}

TEST(FigureText, NamesEachBandAsItsPlaceNeeds)
{
    struct Case {
        double centreHz;
        const char* named;
        const char* shortName;
        const char* number;
    };
    const Case cases[] = {
        {0.0, "broadband", "all", "all"},
        {125.0, "125 Hz", "125", "125"},
        {1000.0, "1 kHz", "1k", "1000"},
        {8000.0, "8 kHz", "8k", "8000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BandName(c.centreHz, BandLabel::kNamed), c.named);
        EXPECT_EQ(BandName(c.centreHz, BandLabel::kShort), c.shortName);
        EXPECT_EQ(BandName(c.centreHz, BandLabel::kNumber), c.number);
    }
}

} // namespace
} // namespace corvalen::analysis
