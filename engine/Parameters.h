#pragma once

// The engine's parameter table: the indices, the names and units the
// engine answers with, and the one mapping from a normalized value to the
// setting the engine applies and a user reads. What a plug-in format adds
// to it (units as symbols, ranges, defaults, symbols) is the core's
// (core/Parameters.h), built on these.

namespace corvalen {

// The reverb's eight, all that the VST 2 module offers.
inline constexpr int kNumParameters = 8;
// And the settings beyond them, offered by the other formats and kept in
// the settings, programs and state of every one: small rooms (off as
// built), then the mix controls, which shape the wet signal after the
// reverb and leave it as it is at their neutral values (engine/WetBus.h),
// then the dense voice's, neutral as built too: the voice off, no
// modulation, the lows ringing as long as the rest.
inline constexpr int kSmallRooms = 8;
inline constexpr int kPredelay = 9;
inline constexpr int kWidth = 10;
inline constexpr int kLowCut = 11;
inline constexpr int kHighCut = 12;
inline constexpr int kBalancedInput = 13;
inline constexpr int kDense = 14;
inline constexpr int kModulation = 15;
inline constexpr int kBassDecay = 16;
inline constexpr int kNumSettings = 17;
inline constexpr int kFirstMixSetting = kPredelay;
inline constexpr int kFirstDenseSetting = kDense;

// The indices, in the order the tuning applies a program.
inline constexpr int kRoomSize = 0;
inline constexpr int kReverbTime = 1;
inline constexpr int kDamping = 2;
inline constexpr int kInputBandwidth = 3;
inline constexpr int kDryLevel = 4;
inline constexpr int kWetLevel = 5;
inline constexpr int kEarlyLevel = 6;
inline constexpr int kTailLevel = 7;

// The largest room, in metres: also what the feedback lines are sized for.
inline constexpr float kMaxRoomSize = 300.0f;

// The reverb time's curve, from its value at 0 to its value at 1, in
// seconds, and the range it is clamped to in single precision.
inline constexpr double kReverbTimeAtZero = 0.1;
inline constexpr double kReverbTimeAtOne = 360.0;
inline constexpr float kMinReverbTime = 0.1f;
inline constexpr float kMaxReverbTime = 360.0f;

// The lowest level, in dB: a level there is off, not merely quiet.
inline constexpr float kMinLevelDb = -90.0f;

// The mix controls' ranges: pre-delay in ms, width in %, the cuts in Hz,
// each cut off at the end of its range that lets everything through.
inline constexpr float kMaxPredelayMs = 500.0f;
inline constexpr float kMaxWidthPercent = 150.0f;
inline constexpr float kLowCutOffHz = 20.0f;
inline constexpr float kMaxLowCutHz = 1000.0f;
inline constexpr float kMinHighCutHz = 1000.0f;
inline constexpr float kHighCutOffHz = 20000.0f;

// Bass decay's range, as a factor of the reverb time.
inline constexpr float kMinBassDecay = 0.5f;
inline constexpr float kMaxBassDecay = 2.0f;

// Display texts are at most eight characters and a terminator.
inline constexpr int kDisplaySize = 9;

// Indices are compared as unsigned, so a negative one is out of range too.
inline constexpr bool IsParameter(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(kNumParameters);
}

inline constexpr bool IsSetting(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(kNumSettings);
}

inline constexpr bool IsMixSetting(int index)
{
    return index >= kFirstMixSetting && index < kFirstDenseSetting;
}

inline constexpr bool IsDenseSetting(int index)
{
    return index >= kFirstDenseSetting && index < kNumSettings;
}

inline constexpr bool IsLevel(int index)
{
    return index >= kDryLevel && index <= kTailLevel;
}

// The name hosts list and the unit they show beside the display, at most
// eight characters each: "Size" and "meters" for index 0, and so on.
// "error" for an index outside the eight (small rooms has no name here:
// the engine sets it through a call of its own).
const char* ParameterName(int index);
const char* ParameterLabel(int index);

// The settings the tuning applies for a normalized value, each rounded to
// single precision where the engine stores it.
float RoomSizeFor(double value);   // metres, 300 v² within 1..300
float ReverbTimeFor(double value); // seconds, 0.1 + 359.9 v² within 0.1..360
float UnitFraction(double value);  // damping and input bandwidth: v within 0..1
float LevelDbFor(double value);    // (1 - v) × -90 within -90..0; NaN is -90, off
float SwitchFor(double value);     // a switch: 1 (on) from 0.5 up, 0 otherwise and for NaN
float PredelayMsFor(double value); // 500 v ms within 0..500
float WidthPercentFor(double value); // 150 v % within 0..150
float ModulationFor(double value);   // the depth, v within 0..1 (shown as 100 v %)
float BassDecayFor(double value);    // 0.5 + 1.5 v within 0.5..2: 1 at v 1/3
// The cuts run in equal steps of pitch: 20 × 50^v Hz, 20 Hz (v 0) off;
// 1000 × 20^v Hz, 20 kHz (v 1) off.
float LowCutHzFor(double value);
float HighCutHzFor(double value);
// The gain of a level: 10^(dB/20), exactly 0 at -90 dB (off).
float LevelGainFor(double value);

// What a setting shows for a normalized value, in its unit: the setting
// the engine applies, never a second formula. 0 for an index out of range.
double ShownValue(int index, float value);

// ShownValue as "%.3f", into kDisplaySize bytes; "0.000" out of range.
void FormatDisplay(int index, float value, char* text);
void FormatShown(double shown, char* text);

} // namespace corvalen
