#pragma once

#include "engine/Parameters.h"
#include "engine/Settings.h"

namespace corvalen {

// The mix a musician keeps while browsing programs and presets: Dry and
// Wet, the balance of the signal and its room, which a room chosen for its
// sound should not undo.
constexpr bool IsMixLevel(int setting)
{
    return setting == kDryLevel || setting == kWetLevel;
}

// Whether choosing a program or preset sets `setting`: every setting, but
// the mix while it is kept.
constexpr bool SetByChoice(int setting, bool keepMix)
{
    return !keepMix || !IsMixLevel(setting);
}

// What choosing `chosen` puts in force while the mix is kept: its room
// whole, with the Dry and Wet in force (normalized). Neither level touches
// the decay the early reflections keep, so the room sounds as the program
// made it.
inline Settings KeepingMix(Settings chosen, float dry, float wet)
{
    chosen.values[kDryLevel] = dry;
    chosen.values[kWetLevel] = wet;
    return chosen;
}

} // namespace corvalen
