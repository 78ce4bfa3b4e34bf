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

// Times count from the first sample, where a rendered response has its
// impulse: the gap before a reverb's first echo is part of how its echoes
// build up, where the decay's figures start at the onset. The bass ratio is
// the decay's.
SoundReport MeasureSound(const Audio& audio, const DecayReport& decay);

} // namespace corvalen::analysis
