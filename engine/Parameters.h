#pragma once

// The parameters in one table: what a host, the program bank, the command
// line and the tests know of them, and the one mapping from a normalized
// value to the setting the engine applies and a user reads.

namespace corvalen {

// The reverb's eight, all that the VST 2 module offers.
inline constexpr int kNumParameters = 8;
// And one switch beyond them, offered by the other formats and kept in the
// settings, programs and state of every one: small rooms (off as built).
inline constexpr int kSmallRooms = 8;
inline constexpr int kNumSettings = 9;

// The indices of the parameters that code singles out; the four levels
// (dry, wet, early, tail) follow them.
inline constexpr int kRoomSize = 0;
inline constexpr int kReverbTime = 1;
inline constexpr int kDamping = 2;
inline constexpr int kInputBandwidth = 3;

// The largest room, in metres: also what the feedback lines are sized for.
inline constexpr float kMaxRoomSize = 300.0f;

// The lowest level, in dB: a level there is off, not merely quiet.
inline constexpr float kMinLevelDb = -90.0f;

// Display texts are at most eight characters and a terminator.
inline constexpr int kDisplaySize = 9;

struct ParameterInfo {
    const char* name;   // what hosts list, at most eight characters
    const char* label;  // the unit as hosts show it beside the display
    const char* unit;   // the unit's symbol, as a user writes it
    float defaultValue; // normalized: the value every program starts with
    float minShown;     // the range of the shown value, in the unit
    float maxShown;
    bool isSwitch;      // off (0) or on (1), nothing between
};

// Indices are compared as unsigned, so a negative one is out of range too.
inline constexpr bool IsParameter(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(kNumParameters);
}

inline constexpr bool IsSetting(int index)
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(kNumSettings);
}

// Index 0 to 8 (kSmallRooms last); any other index gets the entry named "error".
const ParameterInfo& Parameter(int index);

// The settings the tuning applies for a normalized value, each rounded to
// single precision where the engine stores it.
float RoomSizeFor(double value);   // metres, 300 v² within 1..300
float ReverbTimeFor(double value); // seconds, 0.1 + 359.9 v² within 0.1..360
float UnitFraction(double value);  // damping and input bandwidth: v within 0..1
float LevelDbFor(double value);    // (1 - v) × -90 within -90..0; NaN is -90, off
float SwitchFor(double value);     // a switch: 1 (on) from 0.5 up, 0 otherwise and for NaN

// What a parameter shows for a normalized value, in its unit: the setting
// the engine applies, never a second formula. 0 for an index out of range.
double ShownValue(int index, float value);

// The normalized value that shows `shown` (clamped to the range first): one
// whose ShownValue is exactly `shown` where such a value exists, otherwise
// the one that comes nearest. Neighbouring floats of the formula's inverse
// are searched, since the forward mapping rounds.
float NormalizedValue(int index, double shown);

// The default as the display shows it, to its three decimals (30, not
// 30.000002): what hosts offer as the default. NormalizedValue of it is
// the default itself for every parameter.
double DefaultShown(int index);
// What a host that takes shown values is told a parameter holds: ShownValue,
// but DefaultShown for the default itself, so that a fresh instance and a
// restored one read alike, as the default the host was given.
double HostValue(int index, float value);

// ShownValue as "%.3f", into kDisplaySize bytes; "0.000" out of range.
void FormatDisplay(int index, float value, char* text);
void FormatShown(double shown, char* text);

} // namespace corvalen
