// What a control shows and where a gesture takes it, from the core's table.

#include "core/Parameters.h"
#include "formats/editor/ControlModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace corvalen::editor {
namespace {

// Copies the formatted characters into a string, so EXPECT_EQ compares contents and nothing points
// into the local buffer once it is gone.
std::string Text(int index, float shown)
{
    char text[32];
    FormatValue(index, shown, text, sizeof text);
    return text;
}

TEST(ControlModel, ValuesReadAsAMusicianReadsThem)
{
    // The odd floats are deliberate: 30.000002 must read "30 %" and -9.000002 "-9.0 dB", so float
    // residue never shows. Seconds have two decimals at 3.699 and one at 20, and a level at -90
    // reads "off" instead of a number.
    const struct {
        int index;
        float shown;
        const char* text;
    } cases[] = {
        {kRoomSize, 75.0f, "75.0 m"},     {kRoomSize, 1.0f, "1.0 m"},    {kReverbTime, 3.699f, "3.70 s"},
        {kReverbTime, 20.0f, "20.0 s"},   {kDamping, 30.000002f, "30 %"}, {kInputBandwidth, 70.0f, "70 %"},
        {4, -9.000002f, "-9.0 dB"},       {5, 0.0f, "0.0 dB"},            {6, -90.0f, "off"},
        {kSmallRooms, 0.0f, "off"},       {kSmallRooms, 1.0f, "on"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.index, c.shown), c.text) << Parameter(c.index).name << " " << c.shown;
}

TEST(ControlModel, TheTravelIsTheNormalizedValueAndComesBackToTheSameReading)
{
    for (int i = 0; i < kNumSettings; ++i) {
        EXPECT_EQ(PositionOf(i, DefaultShown(i)), Parameter(i).defaultValue) << Parameter(i).name;
        // Compares readings, not positions: a position becomes a shown value, goes back to a
        // position and must give the identical shown value, with no tolerance.
        for (const float position : {0.0f, 0.25f, 0.5f, 1.0f})
            EXPECT_EQ(ShownAt(i, PositionOf(i, ShownAt(i, position))), ShownAt(i, position)) << Parameter(i).name << " at " << position;
        // Positions outside 0..1 are held to the nearer end of the travel.
        EXPECT_EQ(ShownAt(i, -1.0f), ShownAt(i, 0.0f));
        EXPECT_EQ(ShownAt(i, 2.0f), ShownAt(i, 1.0f));
    }
    EXPECT_TRUE(IsSwitch(kSmallRooms));
    EXPECT_FALSE(IsSwitch(kRoomSize));
}

TEST(ControlModel, DragsAndTheWheelMoveByTheirShareOfTheTravelWithinIt)
{
    // 34 of 340 is a tenth of the travel, so 0.5 becomes 0.6. With the last argument true the same
    // drag moves a tenth as far, to 0.51.
    EXPECT_FLOAT_EQ(DraggedPosition(0.5f, 34.0, 340.0, false), 0.6f);
    EXPECT_FLOAT_EQ(DraggedPosition(0.5f, 34.0, 340.0, true), 0.51f);
    EXPECT_FLOAT_EQ(DraggedPosition(0.5f, -1000.0, 340.0, false), 0.0f);
    EXPECT_FLOAT_EQ(DraggedPosition(0.5f, 1000.0, 340.0, false), 1.0f);
    // One wheel step is 0.01 of the travel, or 0.001 with the flag set: two steps down from 0.3
    // give 0.298. From 0.995 a full step would reach 1.005 and stops at 1.
    EXPECT_FLOAT_EQ(WheelPosition(0.3f, 1.0, false), 0.31f);
    EXPECT_FLOAT_EQ(WheelPosition(0.3f, -2.0, true), 0.298f);
    EXPECT_FLOAT_EQ(WheelPosition(0.995f, 1.0, false), 1.0f);
}

// A value typed in: with or without its unit, clamped to the range, the
// words a control reads, and text that is no value refused.
TEST(ControlModel, ATypedValueIsTakenInItsUnitAndClamped)
{
    // "off" is a value only for some controls: -90 for the wet level, 20 for the low cut, 20000
    // for the high cut, while damping refuses it. A unit belonging to another control, as in "2.5
    // m" for a time, is refused too, not ignored.
    const struct {
        int index;
        const char* text;
        std::optional<float> shown; // before taking the nearest value the control holds
    } cases[] = {
        {kReverbTime, "2.5", 2.5f},     {kReverbTime, " 2.5 s ", 2.5f}, {kReverbTime, "1000", 360.0f},
        {kReverbTime, "0", 0.1f},       {kRoomSize, "40m", 40.0f},      {kRoomSize, "40 M", 40.0f},
        {kDamping, "55 %", 55.0f},      {kDryLevel, "-12dB", -12.0f},   {kDryLevel, "-12 db", -12.0f},
        {kWetLevel, "OFF", -90.0f},     {kWetLevel, "6", 0.0f},         {kSmallRooms, "on", 1.0f},
        {kSmallRooms, "off", 0.0f},     {kSmallRooms, "1", 1.0f},       {kPredelay, "30 ms", 30.0f},
        {kLowCut, "150Hz", 150.0f},     {kLowCut, "off", 20.0f},        {kHighCut, "8 kHz", 8000.0f},
        {kHighCut, "8000", 8000.0f},    {kHighCut, "off", 20000.0f},    {kWidth, "120 %", 120.0f},
        {kReverbTime, "", std::nullopt}, {kReverbTime, "long", std::nullopt}, {kReverbTime, "2.5 m", std::nullopt},
        {kDamping, "off", std::nullopt}, {kReverbTime, "nan", std::nullopt}, {kRoomSize, "inf", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Parameter(c.index).name) + " \"" + c.text + "\"");
        const std::optional<float> got = TypedShown(c.index, c.text);
        ASSERT_EQ(got.has_value(), c.shown.has_value());
        // Both are empty here, so there is no value to dereference below.
        if (!got)
            continue;
        // The value a drag to that place would send, which reads back as itself.
        EXPECT_EQ(*got, ShownAt(c.index, PositionOf(c.index, *c.shown)));
        // The equality above sends the expected value through the same mapping, so this checks
        // separately that the result stays near what was typed: within 1 %, or 0.01 for magnitudes
        // below 1.
        EXPECT_NEAR(*got, *c.shown, 0.01 * std::max(1.0f, std::fabs(*c.shown)));
    }
}

TEST(ControlModel, TypingStartsFromTheValueWithoutItsUnit)
{
    EXPECT_EQ(TypingStart(kReverbTime, 3.699f), "3.70");
    EXPECT_EQ(TypingStart(kDryLevel, -9.0f), "-9.0");
    EXPECT_EQ(TypingStart(kWetLevel, -90.0f), "off");
    EXPECT_EQ(TypingStart(kSmallRooms, 1.0f), "on");
    // The unit stays here because a bare number is read in hertz: "8.0" would come back as 8 Hz,
    // not 8000.
    EXPECT_EQ(TypingStart(kHighCut, 8000.0f), "8.0 kHz");
    // What it opens with is taken back as the value it shows.
    for (int i = 0; i < kNumSettings; ++i) {
        const float shown = static_cast<float>(corvalen::DefaultShown(i));
        const std::optional<float> back = TypedShown(i, TypingStart(i, shown));
        ASSERT_TRUE(back) << Parameter(i).name;
        // The text is rounded, so exact equality cannot be asked: 3.699 opens as "3.70", about
        // 0.001 off, where 0.037 is allowed.
        EXPECT_NEAR(*back, shown, 0.01 * std::max(1.0f, std::fabs(shown))) << Parameter(i).name;
    }
}

} // namespace
} // namespace corvalen::editor
