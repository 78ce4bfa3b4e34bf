#pragma once

// How far apart two renders of the same session are, in figures a listener
// can weigh: where they start to differ, the largest difference against the
// peak, and the largest level difference over 10 ms windows.

#include "analysis/Audio.h"

#include <cstddef>
#include <string>

namespace corvalen::hosts {

using analysis::Audio;

struct SoundDifference {
    bool sameShape = true;       // channel count and length agree
    std::size_t samples = 0;     // compared, over all channels
    std::size_t differing = 0;   // samples whose bits differ
    std::size_t firstFrame = 0;  // of the first difference
    double largestOfPeak = 0.0;  // largest |a - b| over the peak of a
    double largestLevelDb = 0.0; // largest |level a - level b| over windows above -60 dB of the peak

    bool Identical() const { return sameShape && differing == 0; }
};

SoundDifference Compare(const Audio& expected, const Audio& actual);

// "identical", or the figures in one line.
std::string Describe(const SoundDifference& difference);

} // namespace corvalen::hosts
