#include "engine/Settings.h"

#include "engine/Corvalen.h"

#include <bit>
#include <cstdint>

namespace corvalen {

bool Settings::Set(int index, float value)
{
    if (!IsSetting(index))
        return false;
    const float held = HeldValue(index, values[index], value);
    if (SameValue(held, values[index]))
        return false;
    // The room takes the decay in force at this moment, and keeps it.
    if (index == kRoomSize)
        tapDecayTime = values[kReverbTime];
    values[index] = held;
    return true;
}

float HeldValue(int index, float previous, float value)
{
    switch (index) {
    case kReverbTime: return std::isnan(value) ? previous : value;
    case kDamping:
    case kInputBandwidth:
    case kPredelay:
    case kWidth:
    case kLowCut:
    case kHighCut:
    case kModulation:
    case kBassDecay: return std::isnan(value) ? previous : UnitFraction(value);
    case kSmallRooms:
    case kBalancedInput:
    case kDense: return std::isnan(value) ? previous : SwitchFor(value);
    default: return value;
    }
}

bool CanHold(int index, float value)
{
    switch (index) {
    case kReverbTime: return !std::isnan(value);
    case kDamping:
    case kInputBandwidth:
    case kPredelay:
    case kWidth:
    case kLowCut:
    case kHighCut:
    case kModulation:
    case kBassDecay: return std::bit_cast<std::uint32_t>(UnitFraction(value)) == std::bit_cast<std::uint32_t>(value);
    case kSmallRooms:
    case kBalancedInput:
    case kDense: return std::bit_cast<std::uint32_t>(SwitchFor(value)) == std::bit_cast<std::uint32_t>(value);
    default: return IsParameter(index);
    }
}

void Tune(Corvalen& engine, const Settings& next, const Settings* applied)
{
    const Settings& was = applied ? *applied : next;
    const auto changed = [&](float now, float before) { return !applied || !SameValue(now, before); };
    // The feedback gains follow the decay in force now, the room's among them.
    if (changed(next.values[kReverbTime], was.values[kReverbTime]))
        engine.SetReverbTime(next.values[kReverbTime]);
    if (changed(next.values[kRoomSize], was.values[kRoomSize]) || changed(next.tapDecayTime, was.tapDecayTime))
        engine.SetRoomWithDecay(next.values[kRoomSize], next.tapDecayTime);
    for (int i = kDamping; i < kNumParameters; ++i)
        if (changed(next.values[i], was.values[i]))
            engine.SetParameterValue(i, next.values[i]);
    if (changed(next.values[kSmallRooms], was.values[kSmallRooms]))
        engine.SetSmallRooms(next.values[kSmallRooms] != 0.0f);
    if (changed(next.values[kDense], was.values[kDense]))
        engine.SetDense(next.values[kDense] != 0.0f);
    if (changed(next.values[kModulation], was.values[kModulation]))
        engine.SetModulation(ModulationFor(next.values[kModulation]));
    if (changed(next.values[kBassDecay], was.values[kBassDecay]))
        engine.SetBassDecay(BassDecayFor(next.values[kBassDecay]));
}

} // namespace corvalen
