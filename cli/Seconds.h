#pragma once

// Lengths of time as options take them and messages show them.

#include <string>

namespace corvalen::cli {

// "2.5", "2.5s" or "2500ms": finite, from 0 to `maximum` seconds. Throws a
// usage error naming the option otherwise.
double ParseSeconds(const std::string& option, const std::string& text, double maximum);

// Enough digits to tell a short sound from nothing: "2.50 s", "0.125 s",
// "1.00 ms", "0 s".
std::string ShowSeconds(double seconds);

} // namespace corvalen::cli
