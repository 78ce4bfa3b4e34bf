#pragma once

// The input of the motion tests in Ardour: a fifth held for the whole
// session, A3 on the left and E4 on the right, each at a quarter of full
// scale, so that whatever a move adds far above them shows.

#include "analysis/Audio.h"

#include <cmath>
#include <vector>

namespace corvalen::hosts {

inline analysis::Audio TwoTones(double rate, double seconds)
{
    analysis::Audio a;
    a.sampleRate = rate;
    a.channels.assign(2, std::vector<float>(static_cast<std::size_t>(rate * seconds)));
    for (std::size_t n = 0; n < a.channels[0].size(); ++n) {
        const double t = static_cast<double>(n) / rate;
        a.channels[0][n] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 220.0 * t));
        a.channels[1][n] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 330.0 * t));
    }
    return a;
}

} // namespace corvalen::hosts
