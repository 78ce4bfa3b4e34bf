#pragma once

// A whole sound held in memory, one vector per channel.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvalen::analysis {

struct Audio {
    double sampleRate = 44100.0;
    std::vector<std::vector<float>> channels;

    std::size_t Frames() const { return channels.empty() ? 0 : channels.front().size(); }
    double Seconds() const { return static_cast<double>(Frames()) / sampleRate; }

    // Frames up to the last sample other than zero in any channel.
    std::size_t SoundingFrames() const
    {
        std::size_t end = 0;
        for (const auto& channel : channels) {
            const auto last = std::find_if(channel.rbegin(), channel.rend(), [](float x) { return x != 0.0f; });
            end = std::max(end, static_cast<std::size_t>(channel.rend() - last));
        }
        return end;
    }
};

} // namespace corvalen::analysis
