#include "engine/Corvalen.h"

#include "engine/FpMode.h"

namespace corvalen {

void Corvalen::SetParameterValue(int index, float value)
{
    switch (index) {
    case 0: SetRoomSize(value); break;
    case 1: SetReverbTime(value); break;
    case 2: SetDamping(value); break;
    case 3: SetInputBandwidth(value); break;
    case 4: SetDryLevel(value); break;
    case 5: SetWetLevel(value); break;
    case 6: SetEarlyLevel(value); break;
    case 7: SetTailLevel(value); break;
    default: break;
    }
}

float Corvalen::GetParameterValue(int index) const
{
    switch (index) {
    case 0: return roomSizeParam;
    case 1: return reverbTimeParam;
    case 2: return fdnDamping;
    case 3: return inputBandwidth;
    case 4: return dryParam;
    case 5: return wetParam;
    case 6: return earlyParam;
    case 7: return tailParam;
    default: return 0.0f;
    }
}

void Corvalen::GetParameterDisplay(int index, char* text) const
{
    // The settings in force, where the engine keeps them; the levels from
    // their normalized values by the same mapping that made their gains.
    const TuningFpMode mode;
    switch (index) {
    case 0: FormatShown(roomSize, text); break;
    case 1: FormatShown(reverbTime, text); break;
    case 2: FormatShown(fdnDamping * 100.0, text); break;
    case 3: FormatShown(inputBandwidth * 100.0, text); break;
    default: FormatDisplay(index, GetParameterValue(index), text); break;
    }
}

const char* Corvalen::GetParameterName(int index) const
{
    // The engine's table is the reverb's eight; small rooms has a setter of its own.
    return Parameter(IsParameter(index) ? index : -1).name;
}

const char* Corvalen::GetParameterLabel(int index) const
{
    return Parameter(IsParameter(index) ? index : -1).label;
}

} // namespace corvalen
