#pragma once

// Lengths of time as messages show them.

#include <string>

namespace corvalen::cli {

// Enough digits to tell a short sound from nothing: "2.50 s", "0.125 s",
// "1.00 ms", "0 s".
std::string ShowSeconds(double seconds);

} // namespace corvalen::cli
