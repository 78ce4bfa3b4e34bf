// Parameter values in the units the module shows ("2.5s", "30m", "40%",
// "-6dB"), taken back through the core's parameter table: the same sound
// as the normalized value the table gives, and usage errors naming the
// range for what does not fit.

#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include "core/Parameters.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstring>

namespace corvalen::cli::test {
namespace {

// The same setting in two forms: args as typed on the command line, and shown as a number in the
// table's own unit for the parameter at index. "2500ms" therefore goes with 2.5.
struct UnitCase {
    const char* what;
    std::vector<std::string> args; // the unit form
    int index;
    double shown;
    const char* display; // the parameter's line as listed
};

class UnitForms : public testing::TestWithParam<UnitCase> {};

void PrintTo(const UnitCase& c, std::ostream* out)
{
    *out << c.what;
}

// Nine significant digits are enough to carry any float through text and back unchanged. With
// fewer, the tool could read a neighbouring value and the exact comparison of the two renders
// could fail.
std::string Normalized(int index, double shown)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(corvalen::NormalizedValue(index, shown)));
    return text;
}

TEST_P(UnitForms, SoundAsTheTablesNormalizedValueAndShowTheValueAskedFor)
{
    const UnitCase c = GetParam();
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.3, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::vector<std::string> units = {"render", "in.wav", "units.wav", "--tail", "0.5"};
    units.insert(units.end(), c.args.begin(), c.args.end());
    // Run without -q, because the parameter listing checked next goes to standard output.
    const ToolResult run = scratch.Run(units);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.display), std::string::npos) << c.display << "\n" << run.out;

    // Passed through --param by its full name, which also works for "Input BW" with its blank. The
    // Tail level needs this too, since --tail is already the length of the render's tail.
    const std::string name = corvalen::Parameter(c.index).name;
    const ToolResult normalized = scratch.Run({"render", "in.wav", "normalized.wav", "--tail", "0.5", "-q", "--param",
                                               name + "=" + Normalized(c.index, c.shown)});
    ASSERT_EQ(normalized.status, 0) << normalized.err;
    ExpectSameSound(ReadAudio(scratch.Path("units.wav")), ReadAudio(scratch.Path("normalized.wav")));
}

// The padding in each display string is part of the match. The rows for -90 dB, 300 m and 0.1 s
// sit exactly on an end of their range and must be accepted, and "tail=-3db" shows that neither
// name nor unit depends on letter case.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitForms,
    testing::Values(UnitCase{"TimeSeconds", {"--time", "2.5s"}, 1, 2.5, "  Time                2.500 seconds"},
                    UnitCase{"SizeMetres", {"--size", "30m"}, 0, 30.0, "  Size               30.000 meters"},
                    UnitCase{"DampPercent", {"--damp", "40%"}, 2, 40.0, "  Damp               40.000 %"},
                    UnitCase{"DryDecibels", {"--dry", "-6dB"}, 4, -6.0, "  Dry                -6.000 dB"},
                    UnitCase{"WetWithEquals", {"--wet=-12.5dB"}, 5, -12.5, "  Wet               -12.500 dB"},
                    UnitCase{"ParamWithASpace", {"--param", "Input BW=55 %"}, 3, 55.0, "  Input BW           55.000 %"},
                    UnitCase{"TailLevelAnyCase", {"--param", "tail=-3db"}, 7, -3.0, "  Tail               -3.000 dB"},
                    UnitCase{"EarlyOff", {"--early", "-90dB"}, 6, -90.0, "  Early             -90.000 dB"},
                    UnitCase{"LargestRoom", {"--size", "300m"}, 0, 300.0, "  Size              300.000 meters"},
                    UnitCase{"ShortestTime", {"--time", "0.1s"}, 1, 0.1, "  Time                0.100 seconds"},
                    UnitCase{"TimeInMilliseconds", {"--time", "2500ms"}, 1, 2.5, "  Time                2.500 seconds"}),
    [](const auto& info) { return std::string(info.param.what); });

// The message is a fragment to be found somewhere in standard error, so a row may give only the
// part that matters.
struct UnitError {
    const char* what;
    std::vector<std::string> args;
    const char* message;
};

class UnitErrors : public testing::TestWithParam<UnitError> {};

void PrintTo(const UnitError& c, std::ostream* out)
{
    *out << c.what;
}

TEST_P(UnitErrors, AreUsageErrorsNamingTheRange)
{
    const UnitError c = GetParam();
    Scratch scratch;
    WriteAudio(scratch.Path("in.wav"), NoiseBursts(44100, 2, 0.2, 0.5f), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::vector<std::string> args = {"render", "in.wav", "out.wav"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolResult run = scratch.Run(args);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refused value must not leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(scratch.Path("out.wav")));
}

// A bare 2.5 for --time is refused although 2.5s is allowed, because a number without a unit is
// normalized. A value given as "dry=3dB" through --param is reported under --dry.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitErrors,
    testing::Values(
        UnitError{"WrongUnit", {"--time", "2.5m"}, "--time 2.5m: Time is in s, from 0.1 to 360 s"},
        UnitError{"UnitNotOfTheModule", {"--damp", "40 percent"}, "Damp is in %, from 0 to 100 %"},
        UnitError{"AboveTheRange", {"--time", "400s"}, "--time 400s is out of range: Time goes from 0.1 to 360 s"},
        UnitError{"BelowTheRange", {"--size", "0.5m"}, "--size 0.5m is out of range: Size goes from 1 to 300 m"},
        UnitError{"LevelAboveZero", {"--param", "dry=3dB"}, "--dry 3dB is out of range: Dry goes from -90 to 0 dB"},
        UnitError{"NotFinite", {"--time", "infs"}, "value of --time is not a number: 'infs'"},
        UnitError{"BareNumberOutOfRange", {"--time", "2.5"}, "must lie from 0 to 1 (normalized), or carry its unit"},
        UnitError{"UnitsOfAModuleFile", {"--time", "2.5s", "--plugin", CORVALEN_MODULE},
                  "--time 2.5s: units are known only for the built-in module; give time normalized, from 0 to 1"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Info, ShowsTheBuiltInRangesInTheirUnits)
{
    Scratch scratch;
    const ToolResult run = scratch.Run({"info"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (int i = 0; i < corvalen::kNumParameters; ++i) {
        const corvalen::ParameterInfo& info = corvalen::Parameter(i);
        char range[64];
        // The newline belongs to the searched text, so the range must be the last thing on its
        // line.
        std::snprintf(range, sizeof range, "%g to %g %s\n", info.minShown, info.maxShown, info.unit);
        // The blank after the name requires the whole name, not just the beginning of a longer
        // one.
        const std::size_t line = run.out.find(std::string("  ") + info.name + " ");
        ASSERT_NE(line, std::string::npos) << info.name << "\n" << run.out;
        // Ties the range to this parameter's own line: it must start exactly its own length before
        // the line's end. For "1 to 300 m" and its newline, 11 characters, with the newline at
        // offset 60, the start must be 60 + 1 - 11 = 50. A match on a later line gives another
        // offset and fails.
        EXPECT_EQ(run.out.find(range, line), run.out.find('\n', line) + 1 - std::strlen(range)) << info.name << "\n" << run.out;
    }
    // The loop takes its expectations from the same table the tool uses, so these two literals pin
    // actual values.
    EXPECT_NE(run.out.find("1 to 300 m\n"), std::string::npos);
    EXPECT_NE(run.out.find("0.1 to 360 s\n"), std::string::npos);
    EXPECT_EQ(scratch.Run({"info", "--plugin", CORVALEN_MODULE}).out.find(" to 300 m"), std::string::npos)
        << "a module file's units are not known";
}

} // namespace
} // namespace corvalen::cli::test
