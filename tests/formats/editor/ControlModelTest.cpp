// What a control shows and where a gesture takes it, from the core's table.

#include "core/Parameters.h"
#include "formats/editor/ControlModel.h"

#include <gtest/gtest.h>

#include <string>

namespace corvalen::editor {
namespace {

std::string Text(int index, float shown)
{
    char text[32];
    FormatValue(index, shown, text, sizeof text);
    return text;
}

TEST(ControlModel, ValuesReadAsAMusicianReadsThem)
{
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
        for (const float position : {0.0f, 0.25f, 0.5f, 1.0f})
            EXPECT_EQ(ShownAt(i, PositionOf(i, ShownAt(i, position))), ShownAt(i, position)) << Parameter(i).name << " at " << position;
        EXPECT_EQ(ShownAt(i, -1.0f), ShownAt(i, 0.0f));
        EXPECT_EQ(ShownAt(i, 2.0f), ShownAt(i, 1.0f));
    }
    EXPECT_TRUE(IsSwitch(kSmallRooms));
    EXPECT_FALSE(IsSwitch(kRoomSize));
}

TEST(ControlModel, DragsAndTheWheelMoveByTheirShareOfTheTravelWithinIt)
{
    EXPECT_FLOAT_EQ(DraggedPosition(0.5f, 34.0, 340.0, false), 0.6f);
    EXPECT_FLOAT_EQ(DraggedPosition(0.5f, 34.0, 340.0, true), 0.51f);
    EXPECT_FLOAT_EQ(DraggedPosition(0.5f, -1000.0, 340.0, false), 0.0f);
    EXPECT_FLOAT_EQ(DraggedPosition(0.5f, 1000.0, 340.0, false), 1.0f);
    EXPECT_FLOAT_EQ(WheelPosition(0.3f, 1.0, false), 0.31f);
    EXPECT_FLOAT_EQ(WheelPosition(0.3f, -2.0, true), 0.298f);
    EXPECT_FLOAT_EQ(WheelPosition(0.995f, 1.0, false), 1.0f);
}

} // namespace
} // namespace corvalen::editor
