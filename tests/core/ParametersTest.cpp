// The one table from a shown value back to a normalized one: every value a
// parameter can show comes back to a normalized value that shows exactly
// it, so a host that speaks in metres, seconds, percent and decibels gets
// the bits the VST 2 module gets from the normalized value.

#include "core/Parameters.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace corvalen {
namespace {

std::string Text(int index, float value)
{
    char text[kDisplaySize];
    FormatDisplay(index, value, text);
    return text;
}

class EachParameter : public ::testing::TestWithParam<int> {};

// A sweep over the floats of 0..1, every 257th: each one's shown value
// leads back to a normalized value with exactly that shown value.
TEST_P(EachParameter, ShownValuesComeBackExactly)
{
    const int index = GetParam();
    for (std::uint32_t bits = 0; bits <= 0x3F800000u; bits += 257) {
        const float v = std::bit_cast<float>(bits);
        const double shown = ShownValue(index, v);
        const float back = NormalizedValue(index, shown);
        ASSERT_EQ(ShownValue(index, back), shown) << Parameter(index).name << " " << v;
    }
}

// Hosts hand shown values back as floats: the default's float comes back to
// the default itself, for the two parameters whose sound follows the
// normalized value and not only what it shows, and to a value that shows
// the same for the rest.
TEST_P(EachParameter, DefaultComesBackFromItsFloat)
{
    const int index = GetParam();
    const float normalized = Parameter(index).defaultValue;
    const float shown = static_cast<float>(ShownValue(index, normalized));
    const float back = NormalizedValue(index, shown);
    EXPECT_EQ(ShownValue(index, back), ShownValue(index, normalized));
    if (index == 2 || index == 3) {
        EXPECT_EQ(back, normalized);
    }
}

// What a user types from a display ("40.000 %") gives a value that shows it.
TEST_P(EachParameter, EveryThousandthOfTheRangeShowsAsTyped)
{
    const int index = GetParam();
    const ParameterInfo& info = Parameter(index);
    const double span = info.maxShown - info.minShown;
    for (int k = 0; k <= 1000; ++k) {
        char typed[32];
        std::snprintf(typed, sizeof typed, "%.3f", info.minShown + span * k / 1000.0);
        const double value = std::stod(typed);
        if (value < info.minShown || value > info.maxShown)
            continue;
        EXPECT_EQ(Text(index, NormalizedValue(index, value)), typed) << info.name;
    }
}

TEST_P(EachParameter, OutsideTheRangeGoesToItsEnds)
{
    const int index = GetParam();
    const ParameterInfo& info = Parameter(index);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(ShownValue(index, NormalizedValue(index, info.maxShown + 1.0)), info.maxShown);
    EXPECT_EQ(ShownValue(index, NormalizedValue(index, inf)), info.maxShown);
    EXPECT_EQ(ShownValue(index, NormalizedValue(index, info.minShown - 1.0)), info.minShown);
    EXPECT_EQ(ShownValue(index, NormalizedValue(index, -inf)), info.minShown);
    EXPECT_EQ(ShownValue(index, NormalizedValue(index, nan)), info.minShown);
    for (const double shown : {info.maxShown + 1.0, -inf, nan}) {
        const float v = NormalizedValue(index, shown);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(Parameters, EachParameter, ::testing::Range(0, kNumParameters),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(Parameter(info.param).name))
                                 if (c != ' ')
                                     name += c;
                             return name;
                         });

TEST(Parameters, TableHoldsWhatHostsShow)
{
    struct Row {
        const char* name;
        const char* label;
        const char* unit;
        float defaultValue;
        const char* shownDefault;
    };
    const Row rows[kNumParameters] = {
        {"Size", "meters", "m", 0.5f, "75.000"},    {"Time", "seconds", "s", 0.1f, "3.699"},
        {"Damp", "%", "%", 0.3f, "30.000"},         {"Input BW", "%", "%", 0.7f, "70.000"},
        {"Dry", "dB", "dB", 0.9f, "-9.000"},        {"Wet", "dB", "dB", 0.8f, "-18.000"},
        {"Early", "dB", "dB", 0.6f, "-36.000"},     {"Tail", "dB", "dB", 1.0f, "0.000"},
    };
    for (int i = 0; i < kNumParameters; ++i) {
        EXPECT_STREQ(Parameter(i).name, rows[i].name);
        EXPECT_STREQ(Parameter(i).label, rows[i].label);
        EXPECT_STREQ(Parameter(i).unit, rows[i].unit);
        EXPECT_EQ(Parameter(i).defaultValue, rows[i].defaultValue);
        EXPECT_EQ(Text(i, rows[i].defaultValue), rows[i].shownDefault);
    }
    // Hosts offer the defaults as the display rounds them, and those give
    // program 0's values back exactly.
    const double roundDefaults[kNumSettings] = {75.0, 3.699, 30.0, 70.0, -9.0, -18.0, -36.0, 0.0, 0.0,
                                                0.0,  100.0, 20.0, 20000.0, 0.0, 0.0, 0.0, 1.0};
    for (int i = 0; i < kNumSettings; ++i) {
        EXPECT_EQ(DefaultShown(i), roundDefaults[i]) << i;
        EXPECT_EQ(NormalizedValue(i, DefaultShown(i)), Parameter(i).defaultValue) << i;
        EXPECT_EQ(NormalizedValue(i, static_cast<float>(DefaultShown(i))), Parameter(i).defaultValue) << i;
    }
    // Small rooms, beyond the eight: a switch, off unless set from 0.5 up.
    EXPECT_FALSE(IsParameter(kSmallRooms));
    EXPECT_TRUE(IsSetting(kSmallRooms));
    EXPECT_STREQ(Parameter(kSmallRooms).name, "Small rooms");
    EXPECT_TRUE(Parameter(kSmallRooms).isSwitch);
    EXPECT_EQ(Parameter(kSmallRooms).defaultValue, 0.0f);
    for (const auto& [shown, normalized] : {std::pair{0.0, 0.0f}, {0.49, 0.0f}, {0.5, 1.0f}, {1.0, 1.0f}, {7.0, 1.0f}}) {
        EXPECT_EQ(NormalizedValue(kSmallRooms, shown), normalized) << shown;
        EXPECT_EQ(ShownValue(kSmallRooms, static_cast<float>(shown)), normalized) << shown;
    }
    for (int index : {-1, kNumSettings, 1 << 30}) {
        EXPECT_FALSE(IsParameter(index));
        EXPECT_FALSE(IsSetting(index));
        EXPECT_STREQ(Parameter(index).name, "error");
        EXPECT_EQ(Text(index, 0.5f), "0.000");
        EXPECT_EQ(NormalizedValue(index, 3.0), 0.0f);
    }
}

// Saved sessions and LV2 ports key each setting by its symbol, so a symbol
// never follows a name or a label: the eight of every earlier build, small
// rooms, the mix controls and the dense voice's; the core's names and labels are the engine's own.
TEST(ParameterTable, SymbolsAreTheSessionsKeysAndNamesTheEngines)
{
    const char* const symbols[kNumSettings] = {"size", "time",  "damp",    "input_bw", "dry",      "wet",           "early",
                                               "tail", "small_rooms", "predelay", "width", "low_cut", "high_cut", "balanced_input",
                                               "dense", "modulation", "bass_decay"};
    for (int i = 0; i < kNumSettings; ++i)
        EXPECT_STREQ(Parameter(i).symbol, symbols[i]) << i;
    for (int i = 0; i < kNumParameters; ++i) {
        EXPECT_STREQ(Parameter(i).name, ParameterName(i)) << i;
        EXPECT_STREQ(Parameter(i).label, ParameterLabel(i)) << i;
    }
    const int named[] = {kRoomSize, kReverbTime, kDamping, kInputBandwidth, kDryLevel, kWetLevel, kEarlyLevel, kTailLevel};
    for (int i = 0; i < kNumParameters; ++i)
        EXPECT_EQ(named[i], i);
}

} // namespace
} // namespace corvalen
