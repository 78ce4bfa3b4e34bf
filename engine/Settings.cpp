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

namespace {

// How a setting holds what it is sent, the one place that says which
// setting is which: the reverb time as sent, the fractions (damping,
// bandwidth, the mix controls' and the dense voice's continuous ones)
// clamped to 0..1, the switches off or on; a NaN leaves these three as
// they were. The room and the levels keep what they are sent.
enum class Holding { kAsSent, kReverbTime, kFraction, kSwitch };

Holding HoldingOf(int index)
{
    switch (index) {
    case kReverbTime: return Holding::kReverbTime;
    case kDamping:
    case kInputBandwidth:
    case kPredelay:
    case kWidth:
    case kLowCut:
    case kHighCut:
    case kModulation:
    case kBassDecay: return Holding::kFraction;
    case kSmallRooms:
    case kBalancedInput:
    case kDense: return Holding::kSwitch;
    default: return Holding::kAsSent;
    }
}

bool SameBits(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

} // namespace

float HeldValue(int index, float previous, float value)
{
    switch (HoldingOf(index)) {
    case Holding::kReverbTime: return std::isnan(value) ? previous : value;
    case Holding::kFraction: return std::isnan(value) ? previous : UnitFraction(value);
    case Holding::kSwitch: return std::isnan(value) ? previous : SwitchFor(value);
    case Holding::kAsSent: break;
    }
    return value;
}

bool CanHold(int index, float value)
{
    switch (HoldingOf(index)) {
    case Holding::kReverbTime: return !std::isnan(value);
    case Holding::kFraction: return SameBits(UnitFraction(value), value);
    case Holding::kSwitch: return SameBits(SwitchFor(value), value);
    case Holding::kAsSent: break;
    }
    return IsParameter(index);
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
