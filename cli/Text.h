#pragma once

// Small text helpers the messages, the plot and the option parsing share.

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace corvalen::cli {

// A printf format with one or two numbers, into a string.
inline std::string Format(const char* format, double a, double b = 0.0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

inline std::string Lower(std::string_view text)
{
    std::string lower;
    for (const unsigned char c : text)
        lower += static_cast<char>(std::tolower(c));
    return lower;
}

} // namespace corvalen::cli
