/*
 * Turns text such as "2500ms" into a number in the unit an option asks for. ReadQuantity splits
 * number from unit without judging the unit, InUnit converts between units of one kind through the
 * kUnits table, and ParseQuantity joins the two, adds the range check and words the usage errors.
 */
#include "cli/Units.h"

#include "cli/CliError.h"
#include "cli/Text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace corvalen::cli {

namespace {

enum class Kind { kTime, kLength, kLevel, kShare, kFrequency, kFactor };

struct Unit {
    std::string_view symbol;
    Kind kind;
    int powerOfTen; // of the unit in its kind's first one
    const char* what;  // for a message: "OPTION wants WHAT (FORMS)"
    const char* forms;
};

// Conversion relies on kind and power of ten alone; the texts are used for messages about the unit
// an option asked for. A new unit needs its power relative to the unit with power 0 of the same
// kind.
constexpr Unit kUnits[] = {
    {"s", Kind::kTime, 0, "a length in seconds", "2.5, 2.5s or 2500ms"},
    {"ms", Kind::kTime, -3, "a length in milliseconds", "30, 30ms or 0.03s"},
    {"m", Kind::kLength, 0, "metres", "30 or 30m"},
    {"dB", Kind::kLevel, 0, "decibels", "0.5 or 0.5dB"},
    {"%", Kind::kShare, 0, "a percentage", "40 or 40%"},
    {"Hz", Kind::kFrequency, 0, "a frequency in Hz", "150, 150Hz, 8kHz or 8k"},
    {"kHz", Kind::kFrequency, 3, "a frequency in kHz", "8, 8kHz or 8000Hz"},
    {"k", Kind::kFrequency, 3, "a frequency in kHz", "8, 8k or 8000Hz"},
    {"x", Kind::kFactor, 0, "a factor", "1.3 or 1.3x"},
    {"×", Kind::kFactor, 0, "a factor", "1.3 or 1.3x"},
};

// Ignores case, so "KHZ" finds kHz. An empty or unknown symbol gives null, which callers must
// check.
const Unit* FindUnit(std::string_view symbol)
{
    for (const Unit& unit : kUnits)
        if (Lower(unit.symbol) == Lower(symbol))
            return &unit;
    return nullptr;
}

std::string_view Trimmed(std::string_view text)
{
    while (text.starts_with(' '))
        text.remove_prefix(1);
    while (text.ends_with(' '))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<WrittenQuantity> ReadQuantity(std::string_view text)
{
    text = Trimmed(text);
    // A plus sign says what a bare number says; from_chars alone refuses it.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // Without this, "+-5" would be read as -5 once the plus is gone.
        if (text.starts_with('-'))
            return std::nullopt;
    }
    double number = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars accepts "inf" and "nan" as numbers, hence the finite test; "1e999" already fails
    // with a range error.
    if (error != std::errc() || !std::isfinite(number))
        return std::nullopt;
    // Whatever follows the number becomes the unit, unchecked: "30 ms" gives 30 and "ms", "30
    // apples" gives 30 and "apples".
    return WrittenQuantity{number, std::string(Trimmed(std::string_view(end, static_cast<std::size_t>(text.data() + text.size() - end))))};
}

std::optional<double> InUnit(const WrittenQuantity& quantity, std::string_view unit)
{
    const Unit* from = FindUnit(quantity.unit);
    const Unit* to = FindUnit(unit);
    if (!from || !to || from->kind != to->kind)
        return std::nullopt;
    // By an exact power of ten, so that "2500ms" is 2.5 s to the last bit.
    const int shift = from->powerOfTen - to->powerOfTen;
    // The scale is kept at 1 or above and divided by when the shift is negative, because 0.001 has
    // no exact binary form. "2500ms" in s has shift -3 and gives 2500 / 1000.
    const double scale = std::pow(10.0, std::abs(shift));
    return shift >= 0 ? quantity.number * scale : quantity.number / scale;
}

double ParseQuantity(const std::string& option, const std::string& text, std::string_view unit, std::optional<QuantityRange> range)
{
    const Unit* asked = FindUnit(unit);
    // An unknown unit here is a mistake in the calling code, not in what the user typed, so it is
    // no CliError.
    if (!asked)
        throw std::logic_error("no unit '" + std::string(unit) + "'");
    const std::string within = range ? " from " + Format("%g", range->least) + " to " + Format("%g", range->most) + " " + std::string(asked->symbol) : "";
    const std::optional<WrittenQuantity> quantity = ReadQuantity(text);
    // Unreadable text, an unknown unit and a unit of another kind all end up empty here and share
    // one message.
    const std::optional<double> value = !quantity ? std::nullopt : quantity->unit.empty() ? quantity->number : InUnit(*quantity, unit);
    if (!value)
        throw CliError(ExitStatus::kUsage, option + " wants " + asked->what + within + " (" + asked->forms + "), got '" + text + "'");
    // Both bounds are allowed, and the comparison is made after conversion: "2500ms" is checked as
    // 2.5 against a range in seconds.
    if (range && !(*value >= range->least && *value <= range->most))
        throw CliError(ExitStatus::kUsage, option + " " + text + " is out of range:" + within);
    return *value;
}

} // namespace corvalen::cli
