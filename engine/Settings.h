#pragma once

#include "engine/Parameters.h"

#include <cmath>
#include <limits>

namespace corvalen {

class Corvalen;

// Everything the engine's sound follows from: the values in force, and the
// reverb time that was in force when the room was last set, since the tap
// gains keep the decay of that moment until the room changes again. The
// same settings give the same bits, however they were reached and at
// whichever moment the engine was built.
struct Settings {
    // The tap gains carry the decay the engine was built with, which no
    // reverb-time value gives: the room was set before any reverb time.
    static constexpr float kBuiltDecay = std::numeric_limits<float>::quiet_NaN();

    float values[kNumSettings];
    float tapDecayTime = kBuiltDecay;

    // One set, as the engine's setters take it: false, with nothing
    // changed, when the value held afterwards equals the one held now. The
    // only place that says which decay the room keeps.
    bool Set(int index, float value);
};

// Equal as settings: the same number, or both NaN.
inline bool SameValue(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The value a setting holds after a set, as the engine reads it back:
// damping and bandwidth clamped, a switch off or on, the others as sent; a
// NaN reverb time, damping, bandwidth or switch is ignored and the previous
// value stays.
float HeldValue(int index, float previous, float value);

// Whether a setting can hold the value at all (a state to load must not
// hold what no sequence of sets could have left there).
bool CanHold(int index, float value);

// Tunes the engine to `next`. With `applied`, the settings the engine is
// tuned to now, only what differs is recomputed; the result is the same
// bits either way, and the same as the sets that led to `next` made one by
// one.
void Tune(Corvalen& engine, const Settings& next, const Settings* applied = nullptr);

} // namespace corvalen
