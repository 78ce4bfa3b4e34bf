#pragma once

// corvalen info: what a host sees of a module.

#include <cstdio>
#include <optional>
#include <string>

namespace corvalen::cli {

void PrintInfo(std::FILE* out, const std::optional<std::string>& modulePath);

// corvalen info --presets: each factory preset with the T30, EDT and C80
// measured on its response as the line is printed (RoomResponse.h).
void PrintPresets(std::FILE* out);

} // namespace corvalen::cli
