/*
 * Supplies the default settings, the rules for which values a setting may hold, and the step that
 * brings an engine to a given set. Tune passes on what differs from the set last applied, in an
 * order that matters, because setting the room uses the decay then in force.
 */
#include "core/Settings.h"

#include "engine/Corvalen.h"

#include <bit>
#include <cstdint>

namespace corvalen {

Settings Settings::Defaults()
{
    Settings settings{};
    for (int i = 0; i < kNumSettings; ++i)
        settings.values[i] = Parameter(i).defaultValue;
    // NaN, which Tune answers with RestoreBuiltDecay instead of a reverb time.
    settings.tapDecayTime = kBuiltDecay;
    return settings;
}

// NaN keeps the previous value for the four settings named here; others pass through unchanged,
// NaN included.
float HeldValue(int index, float previous, float value)
{
    switch (index) {
    case kReverbTime: return std::isnan(value) ? previous : value;
    case kDamping:
    case kInputBandwidth: return std::isnan(value) ? previous : UnitFraction(value);
    case kSmallRooms: return std::isnan(value) ? previous : SwitchFor(value);
    default: return value;
    }
}

bool CanHold(int index, float value)
{
    switch (index) {
    case kReverbTime: return !std::isnan(value);
    case kDamping:
    // Bits are compared because == would take -0.0 for 0.0.
    case kInputBandwidth: return std::bit_cast<std::uint32_t>(UnitFraction(value)) == std::bit_cast<std::uint32_t>(value);
    case kSmallRooms: return std::bit_cast<std::uint32_t>(SwitchFor(value)) == std::bit_cast<std::uint32_t>(value);
    default: return IsParameter(index);
    }
}

void Tune(Corvalen& engine, const Settings& next, const Settings* applied)
{
    // With nothing applied, `was` merely needs a referent: `changed` is then true before
    // comparing.
    const Settings& was = applied ? *applied : next;
    const auto changed = [&](float now, float before) { return !applied || !SameValue(now, before); };
    // With tap decay 2 and reverb time 5, the engine gets 2, the room, then 5.
    const bool room = changed(next.values[kRoomSize], was.values[kRoomSize]) || changed(next.tapDecayTime, was.tapDecayTime);
    if (room) {
        // The room takes the decay that was in force when it was set...
        if (std::isnan(next.tapDecayTime))
            engine.RestoreBuiltDecay();
        else
            engine.SetReverbTime(next.tapDecayTime);
        engine.SetRoomSize(next.values[kRoomSize]);
    }
    // ...and the feedback gains the decay in force now.
    if (room || changed(next.values[kReverbTime], was.values[kReverbTime]))
        engine.SetReverbTime(next.values[kReverbTime]);
    for (int i = kDamping; i < kNumParameters; ++i)
        if (changed(next.values[i], was.values[i]))
            engine.SetParameterValue(i, next.values[i]);
    // Small rooms lies just past the loop's range.
    if (changed(next.values[kSmallRooms], was.values[kSmallRooms]))
        engine.SetSmallRooms(next.values[kSmallRooms] != 0.0f);
}

} // namespace corvalen
