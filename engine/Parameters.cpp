#include "engine/Parameters.h"

#include "engine/FpMode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace corvalen {
namespace {

constexpr double kMinReverbTimeCurve = 0.1; // the curve's end, as a double
constexpr float kMinReverbTime = 0.1f;      // the clamp, in single precision
constexpr double kMaxReverbTime = 360.0;

const ParameterInfo kParameters[kNumSettings] = {
    {"Size", "meters", "m", 0.5f, 1.0f, kMaxRoomSize, false},
    {"Time", "seconds", "s", 0.1f, kMinReverbTime, static_cast<float>(kMaxReverbTime), false},
    {"Damp", "%", "%", 0.3f, 0.0f, 100.0f, false},
    {"Input BW", "%", "%", 0.7f, 0.0f, 100.0f, false},
    {"Dry", "dB", "dB", 0.9f, kMinLevelDb, 0.0f, false},
    {"Wet", "dB", "dB", 0.8f, kMinLevelDb, 0.0f, false},
    {"Early", "dB", "dB", 0.6f, kMinLevelDb, 0.0f, false},
    {"Tail", "dB", "dB", 1.0f, kMinLevelDb, 0.0f, false},
    {"Small rooms", "", "", 0.0f, 0.0f, 1.0f, true},
};

const ParameterInfo kNoParameter = {"error", "error", "", 0.0f, 0.0f, 0.0f, false};

// The formula's inverse lands within a few floats of the answer; the search
// goes a little further so that a flat stretch of the curve cannot hide it.
constexpr int kSearchSteps = 64;

double InverseEstimate(int index, double shown)
{
    switch (index) {
    case 0: return std::sqrt(shown / kMaxRoomSize);
    case 1: return std::sqrt((shown - kMinReverbTimeCurve) / (kMaxReverbTime - kMinReverbTimeCurve));
    case 2:
    case 3: return shown / 100.0;
    default: return 1.0 + shown / -kMinLevelDb;
    }
}

} // namespace

const ParameterInfo& Parameter(int index)
{
    return IsSetting(index) ? kParameters[index] : kNoParameter;
}

float RoomSizeFor(double value)
{
    const double s = kMaxRoomSize * (value * value);
    if (s <= 1.0 || !std::isfinite(s))
        return 1.0f;
    if (s > kMaxRoomSize)
        return kMaxRoomSize;
    return static_cast<float>(s);
}

float ReverbTimeFor(double value)
{
    const double v2 = value * value;
    const double t = (1.0 - v2) * kMinReverbTimeCurve + v2 * kMaxReverbTime;
    // An infinite value makes t NaN (inf - inf): it means "as long as possible".
    if (t > kMaxReverbTime || std::isnan(t))
        return static_cast<float>(kMaxReverbTime);
    if (t < kMinReverbTime)
        return kMinReverbTime;
    return static_cast<float>(t);
}

float UnitFraction(double value)
{
    // A negative zero becomes +0, so that it never shows as "-0.000".
    return static_cast<float>(value > 1.0 ? 1.0 : value > 0.0 ? value : 0.0);
}

float LevelDbFor(double value)
{
    const float level = static_cast<float>((1.0 - value) * -90.0);
    // NaN cuts the signal off like -90 dB; 0 dB is +0, never "-0.000".
    if (std::isnan(level) || level < kMinLevelDb)
        return kMinLevelDb;
    if (level >= 0.0f)
        return 0.0f;
    return level;
}

float SwitchFor(double value)
{
    return value >= 0.5 ? 1.0f : 0.0f;
}

double ShownValue(int index, float value)
{
    const TuningFpMode mode;
    switch (index) {
    case 0: return RoomSizeFor(value);
    case 1: return ReverbTimeFor(value);
    case 2:
    case 3: return UnitFraction(value) * 100.0;
    case 4:
    case 5:
    case 6:
    case 7: return LevelDbFor(value);
    case kSmallRooms: return SwitchFor(value);
    default: return 0.0;
    }
}

float NormalizedValue(int index, double shown)
{
    if (!IsSetting(index))
        return 0.0f;
    if (Parameter(index).isSwitch)
        return SwitchFor(shown);
    const TuningFpMode mode;
    const ParameterInfo& info = Parameter(index);
    shown = std::isnan(shown) ? info.minShown : std::clamp(shown, double{info.minShown}, double{info.maxShown});

    float best = std::clamp(static_cast<float>(InverseEstimate(index, shown)), 0.0f, 1.0f);
    double bestMiss = std::fabs(ShownValue(index, best) - shown);
    float up = best;
    float down = best;
    for (int step = 0; step < kSearchSteps && bestMiss > 0.0; ++step) {
        up = std::nextafter(up, 2.0f);
        down = std::nextafter(down, -1.0f);
        for (const float candidate : {down, up}) {
            if (candidate < 0.0f || candidate > 1.0f)
                continue;
            const double miss = std::fabs(ShownValue(index, candidate) - shown);
            if (miss < bestMiss) {
                best = candidate;
                bestMiss = miss;
            }
        }
    }
    return best;
}

double DefaultShown(int index)
{
    return std::round(ShownValue(index, Parameter(index).defaultValue) * 1000.0) / 1000.0;
}

double HostValue(int index, float value)
{
    return IsSetting(index) && value == Parameter(index).defaultValue ? DefaultShown(index) : ShownValue(index, value);
}

void FormatShown(double shown, char* text)
{
    // Every value a parameter can hold fits in eight characters ("-90.000",
    // "360.000"); the bound guards the caller's buffer all the same.
    std::snprintf(text, kDisplaySize, "%.3f", shown);
}

void FormatDisplay(int index, float value, char* text)
{
    FormatShown(ShownValue(index, value), text);
}

} // namespace corvalen
