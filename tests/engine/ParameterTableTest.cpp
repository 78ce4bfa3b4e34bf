/*
 * Exercises the engine's eight parameters through their index: setting, reading back, showing as
 * text, naming and labelling. Each test builds its own engines, so no settings pass from one test
 * to another. Displayed text is fetched through one helper that also watches the buffer's bound,
 * and two tests hold that text against the gain reported by Inspect. The sweeps step through float
 * bit patterns, which reaches tiny values as thoroughly as those near 1.
 */
#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>

using namespace corvalen;
using namespace corvalen::test;

namespace {

const char* const kNames[8] = {"Size", "Time", "Damp", "Input BW", "Dry", "Wet", "Early", "Tail"};

// The buffer starts full of '#', so a write at index kDisplaySize shows up as a changed character.
// The returned string ends at the first NUL, which the engine has to write itself.
std::string Display(const Corvalen& e, int index)
{
    char text[32];
    std::memset(text, '#', sizeof text);
    e.GetParameterDisplay(index, text);
    EXPECT_EQ(text[Corvalen::kDisplaySize], '#') << "wrote past the display bound";
    return text;
}

TEST(ParameterTable, ProgramValuesDisplay)
{
    Corvalen e(44100);
    ApplyProgram(e);
    const char* expected[8] = {"75.000", "3.699", "30.000", "70.000", "-9.000", "-18.000", "-36.000", "0.000"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Display(e, i), expected[i]) << i;
        EXPECT_EQ(e.GetParameterValue(i), kProgramValues[i]) << i;
    }
}

TEST(ParameterTable, NamesAndLabels)
{
    Corvalen e(44100);
    const char* labels[8] = {"meters", "seconds", "%", "%", "dB", "dB", "dB", "dB"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(e.GetParameterName(i), kNames[i]);
        EXPECT_STREQ(e.GetParameterLabel(i), labels[i]);
        EXPECT_LE(std::strlen(e.GetParameterName(i)), 8u);
    }
}

// value and readBack differ where the setter clamps: Damp set to 1.5 is stored as 1.0. Size keeps
// what was set and is limited in use, so 1.5 reads back as 1.5 yet shows 300.000.
struct ValueCase {
    int index;
    float value;
    float readBack;
    const char* display;
};

void PrintTo(const ValueCase& c, std::ostream* out)
{
    *out << kNames[c.index] << " set to " << Described(c.value) << " reads back " << Described(c.readBack)
         << " and shows \"" << c.display << "\"";
}

// GoogleTest takes letters, digits and underscores in a case name and wants each name unique. The
// space in "Input BW" is therefore replaced, and NumberName has to keep 0.0f and -0.0f apart for
// Dry.
std::string ValueCaseName(const testing::TestParamInfo<ValueCase>& info)
{
    std::string name = kNames[info.param.index];
    std::replace(name.begin(), name.end(), ' ', '_');
    return name + "_" + NumberName(info.param.value);
}

class SetAndShow : public testing::TestWithParam<ValueCase> {};

TEST_P(SetAndShow, ReadsBackAndDisplays)
{
    const auto& c = GetParam();
    Corvalen e(44100);
    ApplyProgram(e);
    e.SetParameterValue(c.index, c.value);
    EXPECT_EQ(e.GetParameterValue(c.index), c.readBack);
    EXPECT_EQ(Display(e, c.index), c.display);
}

INSTANTIATE_TEST_SUITE_P(Values, SetAndShow,
    testing::Values(
        ValueCase{0, 1.5f, 1.5f, "300.000"},
        ValueCase{0, 0.0f, 0.0f, "1.000"},
        ValueCase{1, 0.0f, 0.0f, "0.100"},
        ValueCase{1, 1.0f, 1.0f, "360.000"},
        ValueCase{2, 1.5f, 1.0f, "100.000"},
        ValueCase{3, -0.2f, 0.0f, "0.000"},
        ValueCase{4, 0.0f, 0.0f, "-90.000"},
        ValueCase{4, -0.0f, -0.0f, "-90.000"},
        ValueCase{5, 1.0f, 1.0f, "0.000"},
        // Levels show what is applied, (1 - v) x -90 dB within -90..0.
        ValueCase{5, 0.5f, 0.5f, "-45.000"},
        ValueCase{5, 0.9f, 0.9f, "-9.000"},
        ValueCase{6, 1e-7f, 1e-7f, "-90.000"},
        ValueCase{7, 2.0f, 2.0f, "0.000"},
        ValueCase{7, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min(), "-90.000"},
        // Negative and NaN levels are silent: show the level applied.
        ValueCase{4, -0.5f, -0.5f, "-90.000"},
        ValueCase{6, -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), "-90.000"}),
    ValueCaseName);

// A NaN does not equal itself, so it cannot be a row of the table above, whose read-back is
// compared with EXPECT_EQ.
TEST(ParameterTable, NanLevelShowsSilence)
{
    Corvalen e(44100);
    e.SetParameterValue(5, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(e.GetParameterValue(5)));
    EXPECT_EQ(Display(e, 5), "-90.000");
    EXPECT_EQ(e.Inspect().tuned.wetGain, 0.0f);
}

// What the level display shows is the gain the engine applies, in dB: a
// user reading it is never misled by more than the display's last digit.
TEST(ParameterTable, LevelDisplayShowsTheGainApplied)
{
    Corvalen e(44100);
    // 0x3F800000 is the bit pattern of 1.0f. A step of 65521 puts about 128 samples in each power
    // of two, since a power of two spans 2^23 patterns.
    for (std::uint32_t bits = 0; bits <= 0x3F800000u; bits += 65521) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        e.SetParameterValue(4, v);
        const std::string shown = Display(e, 4);
        const float gain = e.Inspect().tuned.dryGain;
        // The logarithm of zero is minus infinity, so a silent level is checked against the
        // display's floor instead.
        if (gain == 0.0f) {
            EXPECT_EQ(shown, "-90.000") << v;
            continue;
        }
        const double applied = 20.0 * std::log10(static_cast<double>(gain));
        // Rounding to three decimals is off by at most 0.0005 dB; the 1e-5 leaves room for the
        // gain being held as a float.
        EXPECT_NEAR(std::stod(shown), applied, 0.0005 + 1e-5) << v;
    }
}

TEST(ParameterTable, OutOfRangeIndicesGetNeutralAnswers)
{
    for (int index : {8, -1, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        Corvalen e(44100);
        ApplyProgram(e);
        float before[8];
        for (int i = 0; i < 8; ++i)
            before[i] = e.GetParameterValue(i);
        e.SetParameterValue(index, 0.123f);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(e.GetParameterValue(i), before[i]) << index;
        EXPECT_EQ(e.GetParameterValue(index), 0.0f);
        EXPECT_EQ(Display(e, index), "0.000");
        EXPECT_STREQ(e.GetParameterName(index), "error");
        EXPECT_STREQ(e.GetParameterLabel(index), "error");
    }
}

TEST(ParameterTable, EveryFiniteValueDisplaysInEightCharacters)
{
    Corvalen e(44100);
    // A sweep over the bit patterns of 0..1, then the extremes.
    for (std::uint32_t bits = 0; bits <= 0x3F800000u; bits += 4093) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        for (int index : {0, 1, 2, 3, 4}) {
            e.SetParameterValue(index, v);
            // ASSERT rather than EXPECT, because the sweep makes over a million checks and a
            // broken format would otherwise report a flood of failures.
            ASSERT_LE(Display(e, index).size(), 8u) << index << " " << v;
        }
    }
    // Written out unlimited, these would need 31 to 39 digits before the point, so limiting has to
    // come before formatting.
    for (float v : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 1e30f, -1e30f}) {
        for (int index = 0; index < 8; ++index) {
            e.SetParameterValue(index, v);
            ASSERT_LE(Display(e, index).size(), 8u) << index << " " << v;
        }
    }
}

} // namespace
