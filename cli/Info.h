#pragma once

// corvalen info: what a host sees of a module.

#include <cstdio>
#include <optional>
#include <string>

namespace corvalen::cli {

void PrintInfo(std::FILE* out, const std::optional<std::string>& modulePath);

} // namespace corvalen::cli
