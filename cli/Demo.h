#pragma once

// corvalen demo [DIR]: a dry phrase through the reverb at program 0, its
// impulse response, the decay plot and the decay times; no input needed.

#include <string>

namespace corvalen::cli {

void RunDemo(const std::string& directory);

} // namespace corvalen::cli
