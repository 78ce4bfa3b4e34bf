// Quantities as the tool reads them (cli/Units.h): each unit with the other
// units of its kind, exactly, and usage errors naming the option, the forms
// and the range for what is not one of them.

#include "cli/CliError.h"
#include "cli/Units.h"

#include <gtest/gtest.h>

#include <string>

namespace corvalen::cli::test {
namespace {

// Here unit is the unit the caller asks for and value is the result in that unit, whatever unit
// the text itself carries.
struct Read {
    const char* text;
    const char* unit;
    double value;
};

class Quantities : public testing::TestWithParam<Read> {};

TEST_P(Quantities, ReadInTheUnitAsked)
{
    const Read c = GetParam();
    // Compared exactly, not within a tolerance: "2500ms" read in seconds must be the very double
    // 2.5, so a conversion that lands one rounding step away fails.
    EXPECT_EQ(ParseQuantity("--x", c.text, c.unit), c.value) << c.text << " in " << c.unit;
}

// Besides plain values, the rows fix the looser forms: surrounding blanks, a blank before the
// unit, either letter case, a leading plus, an exponent, and a bare "k" for kHz. A number with no
// unit is taken in the unit asked for.
INSTANTIATE_TEST_SUITE_P(
    Table, Quantities,
    testing::Values(Read{"2.5", "s", 2.5}, Read{"2.5s", "s", 2.5}, Read{"2500ms", "s", 2.5}, Read{"2.5 S", "s", 2.5},
                    Read{" 3 ", "s", 3.0}, Read{"30ms", "ms", 30.0}, Read{"0.03s", "ms", 30.0}, Read{"30", "ms", 30.0},
                    Read{"150Hz", "Hz", 150.0}, Read{"150", "Hz", 150.0}, Read{"8kHz", "Hz", 8000.0}, Read{"8k", "Hz", 8000.0},
                    Read{"8K", "Hz", 8000.0}, Read{"0.15kHz", "Hz", 150.0}, Read{"8000Hz", "kHz", 8.0}, Read{"-6dB", "dB", -6.0},
                    Read{"-6 db", "dB", -6.0}, Read{"+2dB", "dB", 2.0}, Read{"1e1dB", "dB", 10.0}, Read{"30m", "m", 30.0},
                    Read{"40%", "%", 40.0}, Read{"40", "%", 40.0}));

struct Refusal {
    const char* text;
    const char* unit;
    const char* message;
};

class Refusals : public testing::TestWithParam<Refusal> {};

TEST_P(Refusals, AreUsageErrorsNamingTheFormsAndTheText)
{
    const Refusal c = GetParam();
    try {
        ParseQuantity("--x", c.text, c.unit);
        // If ParseQuantity returns normally the catch never runs, so without this line a wrongly
        // accepted text would pass unnoticed.
        ADD_FAILURE() << "took '" << c.text << "' as " << c.unit;
    } catch (const CliError& error) {
        EXPECT_EQ(error.Status(), ExitStatus::kUsage);
        EXPECT_EQ(std::string(error.what()), std::string("--x wants ") + c.message + ", got '" + c.text + "'");
    }
}

// Several rows are texts that strtod alone would accept: "nan", "infs" up to its last letter, and
// the hexadecimal "0x10". "1e999" is well formed but overflows a double, and is refused in the
// same words as a text with no number.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    testing::Values(Refusal{"2.5m", "s", "a length in seconds (2.5, 2.5s or 2500ms)"},
                    Refusal{"2min", "s", "a length in seconds (2.5, 2.5s or 2500ms)"},
                    Refusal{"8kHz", "s", "a length in seconds (2.5, 2.5s or 2500ms)"},
                    Refusal{"30ms", "Hz", "a frequency in Hz (150, 150Hz, 8kHz or 8k)"},
                    Refusal{"nan", "s", "a length in seconds (2.5, 2.5s or 2500ms)"},
                    Refusal{"infs", "s", "a length in seconds (2.5, 2.5s or 2500ms)"},
                    Refusal{"1e999", "dB", "decibels (0.5 or 0.5dB)"}, Refusal{"", "dB", "decibels (0.5 or 0.5dB)"},
                    Refusal{"dB", "dB", "decibels (0.5 or 0.5dB)"}, Refusal{"+-3dB", "dB", "decibels (0.5 or 0.5dB)"},
                    Refusal{"0x10", "m", "metres (30 or 30m)"}, Refusal{"40 percent", "%", "a percentage (40 or 40%)"}));

TEST(QuantityRange, BoundsAreTakenAndWhatLiesOutsideIsNamedWithTheRange)
{
    const QuantityRange hour{0.0, 3600.0};
    EXPECT_EQ(ParseQuantity("--tail", "0", "s", hour), 0.0);
    EXPECT_EQ(ParseQuantity("--tail", "3600000ms", "s", hour), 3600.0);
    // 3600001ms is 3600.001 s, one millisecond too long, so the range has to be checked after
    // conversion to the unit asked for.
    for (const char* text : {"-1s", "3601", "3600001ms"}) {
        try {
            ParseQuantity("--tail", text, "s", hour);
            ADD_FAILURE() << text;
        } catch (const CliError& error) {
            // The text is quoted as typed, milliseconds included, while the range is given in the
            // unit asked for.
            EXPECT_EQ(std::string(error.what()), std::string("--tail ") + text + " is out of range: from 0 to 3600 s");
        }
    }
    // A text that is no quantity gets the "wants" message even when a range is given; the range is
    // then worked into that message before the forms.
    try {
        ParseQuantity("--tail", "long", "s", hour);
        ADD_FAILURE();
    } catch (const CliError& error) {
        EXPECT_EQ(std::string(error.what()), "--tail wants a length in seconds from 0 to 3600 s (2.5, 2.5s or 2500ms), got 'long'");
    }
}

} // namespace
} // namespace corvalen::cli::test
