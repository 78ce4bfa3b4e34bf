#pragma once

// What the state tests of the core share: a saved blob, and the sound an
// instance makes, for telling whether a load changed it.

#include "core/PluginCore.h"
#include "core/StateBlob.h"

#include <cstdint>
#include <vector>

namespace corvalen::core_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Save(const PluginCore& core, StateScope scope)
{
    Bytes blob(kMaxStateSize);
    blob.resize(core.SaveState(scope, blob.data()));
    return blob;
}

// Two impulses from silence, the left and a while later the right: the
// early reflections, the tail and the mix all show in what comes out.
inline std::vector<float> Render(PluginCore& core)
{
    constexpr int kFrames = 9000;
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    inL[0] = 1.0f;
    inR[100] = -0.5f;
    core.Reset();
    core.Process(inL.data(), inR.data(), outL.data(), outR.data(), kFrames);
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

} // namespace corvalen::core_test
