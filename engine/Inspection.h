#pragma once

#include "engine/Snapshot.h"

#include <cstdint>

namespace corvalen {

// A read-only look inside the engine, for tests and long-run checks: what
// the tuning computed and what every memory holds. Nothing on the audio
// path uses it, and it is valid while the engine lives and stays as it is.

// A memory: `size` values, and the position the next write goes to (0 for
// a damper, whose one value is its state).
struct Memory {
    const float* values;
    std::int32_t size;
    std::int32_t position;

    // The value written `distance` writes ago, 1 <= distance <= size.
    float Behind(std::int32_t distance) const
    {
        const std::int32_t slot = position - distance;
        return values[slot < 0 ? slot + size : slot];
    }
};

// A damper or a diffuser: its memory and its coefficient.
struct Element {
    Memory memory;
    float coefficient;
};

struct Inspection {
    std::int32_t sampleRate;
    // The settings in force, in their units (damping and input bandwidth
    // as fractions), and what the tuning derived from them.
    float roomSize, reverbTime, damping, inputBandwidth;
    float maxDelay;     // samples of the largest room's longest line
    float largestDelay; // samples of this room's longest line, unrounded
    double alpha;       // the decay per sample
    Snapshot tuned;     // what the next stretch of the signal path reads

    Element inputDamper, inputDiffuser;
    Memory tapLine;
    Memory lines[4];
    Element lineDampers[4];
    Element leftChain[3], rightChain[3];
};

} // namespace corvalen
