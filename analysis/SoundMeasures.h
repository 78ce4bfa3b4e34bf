#pragma once

// The measures of how a response sounds, beside its decay: how soon its
// echoes grow as dense as noise, how alike its two sides are, how much its
// tail rings, how much DC it passes, its energy by octave and its bass ratio.
// A mono response has all of them but the comparison of sides.

#include "analysis/EchoDensity.h"
#include "analysis/Iacc.h"
#include "analysis/ToneBalance.h"

#include <optional>
#include <vector>

namespace corvalen::analysis {

struct Audio;
struct DecayReport;

struct ChannelSound {
    EchoDensity echoDensity;
    std::optional<double> coloration;
    std::optional<double> dcUnderMidbandDb;
};

struct SoundReport {
    std::vector<ChannelSound> channels;
    std::optional<Iacc> iacc; // stereo only
    std::vector<BandLevel> octaveLevels;
    std::optional<double> bassRatio;
};

// Times from the onset the decay analysis found, as its C50 and C80 are.
SoundReport MeasureSound(const Audio& audio, const DecayReport& decay);

} // namespace corvalen::analysis
