#pragma once

#include "engine/Parameters.h"

#include <cctype>
#include <string>

namespace corvalen {

// A parameter's LV2 port symbol, which DPF also keys saved parameters by:
// its name in lower case with '_' for anything else, "Input BW" as input_bw.
inline std::string PortSymbol(int index)
{
    std::string symbol;
    for (const char* c = Parameter(index).name; *c != '\0'; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        symbol += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
    }
    return symbol;
}

} // namespace corvalen
