#pragma once

#include "engine/Parameters.h"
#include "engine/Settings.h"

#include <optional>

// What a plug-in format shows of the settings beyond the engine's table:
// each one's unit as a user writes it, its range in that unit, the value
// every program starts with, whether it is a switch, and the symbol a saved
// session keys it by. The VST 2 module shows the first kNumParameters; the
// other formats show them all. A setting beyond the eight is one more entry
// at the end, after a new index in engine/Parameters.h.

namespace corvalen {

struct ParameterInfo {
    const char* name;   // what hosts list: the engine's name for the eight
    const char* label;  // the unit as the VST 2 module labels it
    const char* unit;   // the unit's symbol, as a user writes it
    const char* symbol; // the stable key of saved sessions and LV2 ports, never a display text
    float defaultValue; // normalized: the value every program starts with
    float minShown;     // the range of the shown value, in the unit
    float maxShown;
    bool isSwitch;      // off (0) or on (1), nothing between
};

// Index 0 to kNumSettings - 1; any other index gets the entry named "error".
const ParameterInfo& Parameter(int index);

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

// The normalized value a host's shown value sets, for the formats whose
// hosts send values in the units; nothing for one that reads as the value
// held (`held`, normalized) already, or for NaN. Hosts hand back the values
// they read (DPF's VST3 and CLAP state after the blob, LV2 ports after a
// restore, every host at start), and a shown value in single precision
// cannot always tell neighbouring settings apart, so such a value must not
// move the room and with it the decay its taps keep.
std::optional<float> NormalizedIfChanged(int index, float held, float shown);

// A mix or dense-voice control at its neutral value, its default to the
// bit; and whether any mix control, or any of the dense voice's, is away
// from it, which a saved state must then carry.
bool IsNeutral(int index, float value);
bool MixInUse(const float values[kNumSettings]);
bool DenseInUse(const float values[kNumSettings]);

// Every setting at its default, the room with the decay the engine was
// built with: a fresh instance's settings.
Settings DefaultSettings();

} // namespace corvalen
