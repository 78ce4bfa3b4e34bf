#pragma once

#include <cstdint>

namespace corvalen {

// One reading of every field the tuning stores, taken at the start of each
// stretch. A stretch works from this reading alone, so a change takes effect
// at the first frame of the next stretch and never halfway through a stage.
// The engine is tuned on the thread that runs it, between calls: changes
// made on other threads reach it through the core's SettingsHandoff.
struct Snapshot {
    float dryGain, wetGain, earlyGain, tailGain;
    float inputCoefficient; // the input damper's
    std::int32_t lineLengths[4];
    float lineGains[4];
    float damping[4]; // the feedback dampers' coefficients
    std::int32_t tapLengths[4];
    float tapGains[4];
    // The diffusers' delays: the input diffuser's, then the left chain's
    // and the right chain's.
    std::int32_t diffuserLengths[7];
};

} // namespace corvalen
