#include "Corvalen.h"

#include "FpMode.h"
#include "PortableMath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace corvalen {
namespace {

const char kError[] = "error";

bool InRange(int index) { return static_cast<unsigned>(index) < static_cast<unsigned>(Corvalen::kNumParameters); }

// What the level display shows for a normalized value: 20 log10 p, and
// -90 where the gain applied is 0 (a zero, a negative value or a NaN),
// which is what the user hears.
double LevelDisplay(float p)
{
    if (!(p > 0.0f))
        return -90.0;
    static const double kDbPerNeper = 20.0 / Log(10.0);
    return Log(p) * kDbPerNeper;
}

} // namespace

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
    const TuningFpMode mode;
    double number = 0.0;
    switch (index) {
    case 0: number = roomSize; break;
    case 1: number = reverbTime; break;
    case 2: number = fdnDamping * 100.0; break;
    case 3: number = inputBandwidth * 100.0; break;
    case 4: number = LevelDisplay(dryParam); break;
    case 5: number = LevelDisplay(wetParam); break;
    case 6: number = LevelDisplay(earlyParam); break;
    case 7: number = LevelDisplay(tailParam); break;
    default: break;
    }
    // Every value the parameters can hold fits in eight characters
    // ("-897.069" is the longest); the bound guards the caller's buffer.
    std::snprintf(text, kDisplaySize, "%.3f", number);
}

const char* Corvalen::GetParameterName(int index) const
{
    static const char names[kNumParameters][16] = {
        "Size", "Time", "Damp", "Input BW", "Dry", "Wet", "Early", "Tail"};
    return InRange(index) ? names[index] : kError;
}

const char* Corvalen::GetParameterLabel(int index) const
{
    static const char names[kNumParameters][16] = {
        "meters", "seconds", "%", "%", "dB", "dB", "dB", "dB"};
    return InRange(index) ? names[index] : kError;
}

} // namespace corvalen
