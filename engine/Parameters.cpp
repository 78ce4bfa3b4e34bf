/*
 * Turns normalized values into the settings the engine applies and into the text a user reads.
 * Every conversion limits its result to its setting's range, so out-of-range, infinite or NaN
 * input still gives a usable number. For display, control runs from an index through ShownValue to
 * one of these conversions, then to FormatShown. The one state kept between calls is the logarithm
 * of ten, taken on the first LevelGainFor call that needs it.
 */
#include "engine/Parameters.h"

#include "engine/FpMode.h"
#include "engine/PortableMath.h"

#include <cmath>
#include <cstdio>

namespace corvalen {
namespace {

// Both tables are read by index, so their order must follow kRoomSize (0) to kTailLevel (7).
const char* const kNames[kNumParameters] = {"Size", "Time", "Damp", "Input BW", "Dry", "Wet", "Early", "Tail"};
const char* const kLabels[kNumParameters] = {"meters", "seconds", "%", "%", "dB", "dB", "dB", "dB"};
const char* const kNoParameter = "error";
constexpr float kDbToExponent = 0.05f;

} // namespace

const char* ParameterName(int index)
{
    return IsParameter(index) ? kNames[index] : kNoParameter;
}

const char* ParameterLabel(int index)
{
    return IsParameter(index) ? kLabels[index] : kNoParameter;
}

float RoomSizeFor(double value)
{
    const double s = kMaxRoomSize * (value * value);
    // Infinity and NaN land on the smallest room, not the largest; 0.5 gives 300 × 0.25 = 75 m.
    if (s <= 1.0 || !std::isfinite(s))
        return 1.0f;
    if (s > kMaxRoomSize)
        return kMaxRoomSize;
    return static_cast<float>(s);
}

float ReverbTimeFor(double value)
{
    const double v2 = value * value;
    // Squaring leaves the low end finer: 0.5 gives 0.75 × 0.1 + 0.25 × 360 = 90.075 s, a quarter
    // of the range, not half.
    const double t = (1.0 - v2) * kReverbTimeAtZero + v2 * kReverbTimeAtOne;
    // An infinite value makes t NaN (inf - inf): it means "as long as possible".
    if (t > kReverbTimeAtOne || std::isnan(t))
        return kMaxReverbTime;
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

float PredelayMsFor(double value)
{
    return static_cast<float>(UnitFraction(value) * double{kMaxPredelayMs});
}

float WidthPercentFor(double value)
{
    // Full width is 150 %, so 100 % sits at a value of 2/3.
    return static_cast<float>(UnitFraction(value) * double{kMaxWidthPercent});
}

float ModulationFor(double value)
{
    return UnitFraction(value);
}

float BassDecayFor(double value)
{
    return static_cast<float>(kMinBassDecay + UnitFraction(value) * double{kMaxBassDecay - kMinBassDecay});
}

float LowCutHzFor(double value)
{
    const float v = UnitFraction(value);
    if (v == 0.0f)
        return kLowCutOffHz;
    // Halfway gives 20 × √50, about 141 Hz, the geometric middle of 20 and 1000.
    return static_cast<float>(kLowCutOffHz * Pow(double{kMaxLowCutHz} / kLowCutOffHz, v));
}

float HighCutHzFor(double value)
{
    const float v = UnitFraction(value);
    // Returning the constant keeps the "off" end exactly 20000 Hz, free of any rounding in the
    // power.
    if (v == 1.0f)
        return kHighCutOffHz;
    return static_cast<float>(kMinHighCutHz * Pow(double{kHighCutOffHz} / kMinHighCutHz, v));
}

float LevelGainFor(double value)
{
    const float level = LevelDbFor(value);
    // Without this the lowest level would still pass 10^-4.5, about 0.00003 of the signal.
    if (level <= kMinLevelDb)
        return 0.0f;
    // The exponent's factor is the float nearest 1/20, as the gains were
    // always made; ten's logarithm is taken once.
    static const Logarithm kTen = LogarithmOf(10.0);
    return PowToFloat(kTen, static_cast<double>(level) * static_cast<double>(kDbToExponent));
}

double ShownValue(int index, float value)
{
    // Declared ahead of the switch so that it lives until the chosen conversion has been computed.
    const TuningFpMode mode;
    switch (index) {
    case kRoomSize: return RoomSizeFor(value);
    case kReverbTime: return ReverbTimeFor(value);
    case kDamping:
    case kInputBandwidth: return UnitFraction(value) * 100.0;
    case kDryLevel:
    case kWetLevel:
    case kEarlyLevel:
    case kTailLevel: return LevelDbFor(value);
    case kSmallRooms:
    case kBalancedInput:
    case kDense: return SwitchFor(value);
    case kModulation: return ModulationFor(value) * 100.0;
    case kBassDecay: return BassDecayFor(value);
    case kPredelay: return PredelayMsFor(value);
    case kWidth: return WidthPercentFor(value);
    case kLowCut: return LowCutHzFor(value);
    case kHighCut: return HighCutHzFor(value);
    default: return 0.0;
    }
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
