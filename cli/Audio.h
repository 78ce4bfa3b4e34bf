#pragma once

// A whole sound held in memory, one vector per channel.

#include <cstddef>
#include <vector>

namespace corvalen::cli {

struct Audio {
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;

    std::size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
    double Seconds() const { return static_cast<double>(Frames()) / sampleRate; }
};

} // namespace corvalen::cli
