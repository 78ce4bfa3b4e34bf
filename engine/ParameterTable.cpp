#include "engine/Corvalen.h"

#include "engine/FpMode.h"

namespace corvalen {

void Corvalen::SetParameterValue(int index, float value)
{
    switch (index) {
    case kRoomSize: SetRoomSize(value); break;
    case kReverbTime: SetReverbTime(value); break;
    case kDamping: SetDamping(value); break;
    case kInputBandwidth: SetInputBandwidth(value); break;
    case kDryLevel: SetDryLevel(value); break;
    case kWetLevel: SetWetLevel(value); break;
    case kEarlyLevel: SetEarlyLevel(value); break;
    case kTailLevel: SetTailLevel(value); break;
    default: break;
    }
}

float Corvalen::GetParameterValue(int index) const
{
    switch (index) {
    case kRoomSize: return roomSizeParam;
    case kReverbTime: return reverbTimeParam;
    case kDamping: return fdnDamping;
    case kInputBandwidth: return inputBandwidth;
    case kDryLevel: return dryParam;
    case kWetLevel: return wetParam;
    case kEarlyLevel: return earlyParam;
    case kTailLevel: return tailParam;
    default: return 0.0f;
    }
}

void Corvalen::GetParameterDisplay(int index, char* text) const
{
    // The settings in force, where the engine keeps them; the levels from
    // their normalized values by the same mapping that made their gains.
    const TuningFpMode mode;
    switch (index) {
    case kRoomSize: FormatShown(roomSize, text); break;
    case kReverbTime: FormatShown(reverbTime, text); break;
    case kDamping: FormatShown(fdnDamping * 100.0, text); break;
    case kInputBandwidth: FormatShown(inputBandwidth * 100.0, text); break;
    default: FormatDisplay(index, GetParameterValue(index), text); break;
    }
}

const char* Corvalen::GetParameterName(int index) const
{
    // The engine's table is the reverb's eight; small rooms has a setter of its own.
    return ParameterName(index);
}

const char* Corvalen::GetParameterLabel(int index) const
{
    return ParameterLabel(index);
}

} // namespace corvalen
