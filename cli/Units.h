#pragma once

// Quantities as the tool reads them, from its options and from parameter
// values: a number, spaces or none, then a unit or none. Case does not
// count, and a unit takes the other units of its kind: "2500ms" is 2.5 s,
// "0.03s" is 30 ms, "8kHz" and "8k" are 8000 Hz, "1.3x" is a factor of 1.3.

#include <optional>
#include <string>
#include <string_view>

namespace corvalen::cli {

// A finite number and the unit written after it, "" for none.
struct WrittenQuantity {
    double number;
    std::string unit;
};

// Empty when the text does not begin with a finite number ("big", "nan",
// "infs", "1e999").
std::optional<WrittenQuantity> ReadQuantity(std::string_view text);

// The quantity in `unit`, one of the symbols the tool knows (s, ms, m, dB,
// %, Hz, kHz, k, x): 2.5 for "2500ms" in s. Empty when the quantity has no
// unit, one the tool does not know, or one that measures something else.
std::optional<double> InUnit(const WrittenQuantity& quantity, std::string_view unit);

struct QuantityRange {
    double least;
    double most;
};

// An option's value in `unit`, a bare number being taken in that unit:
// "2.5", "2.5s" or "2500ms" for s. Throws a usage error naming the option,
// the forms it takes and the range when the text is none of them or the
// value lies outside the range.
double ParseQuantity(const std::string& option, const std::string& text, std::string_view unit,
                     std::optional<QuantityRange> range = std::nullopt);

} // namespace corvalen::cli
