#pragma once

#include "Corvalen.h"
#include "EngineFixture.h"
#include "FpMode.h"
#include "Stages.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace corvalen::blockpath {

using test::FrameByFrame;
using test::Stereo;

inline std::uint32_t Next(std::uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

// Loud noise with silent stretches (so tails decay through the subnormal
// range) and, now and then, a value the input guard has to deal with.
inline Stereo HostileInput(std::size_t n, std::uint32_t seed)
{
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e-40f, -1e-40f,
                              std::numeric_limits<float>::denorm_min(), 1e30f, -1e30f, 100000.0f,
                              100000.0078125f, -100000.0f, -0.0f, std::numeric_limits<float>::min(),
                              3.4e38f};
    Stereo s(n);
    bool silent = false;
    for (std::size_t k = 0; k < n; ++k) {
        if (Next(seed) % 3000 == 0)
            silent = !silent;
        for (float* out : {&s.left[k], &s.right[k]}) {
            const std::uint32_t r = Next(seed);
            if (r % 97 == 0)
                *out = specials[(r >> 8) % (sizeof specials / sizeof specials[0])];
            else
                *out = silent ? 0.0f : static_cast<float>(static_cast<std::int32_t>(Next(seed))) / 2147483648.0f;
        }
    }
    return s;
}

inline bool SameBits(const float* a, const float* b, std::size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }

// The first frame where two signals differ in their bits, or -1.
inline long FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0)
            return static_cast<long>(k);
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

// Names the first memory of the engine in which two engines differ, or
// returns an empty string: every buffer slot, position and damper state,
// bit for bit. The last frame's late and early terms need no comparison of
// their own: they are the damper states and the lines' newest slots.
inline std::string StateDifference(const Corvalen& a, const Corvalen& b)
{
    auto line = [](const DelayLine& x, const DelayLine& y) {
        return x.size == y.size && x.index == y.index && SameBits(x.buffer.get(), y.buffer.get(), x.size);
    };
    auto diffuser = [](const Diffuser& x, const Diffuser& y) {
        return x.size == y.size && x.index == y.index && SameBits(x.buffer.get(), y.buffer.get(), x.size);
    };
    auto damper = [](const Damper& x, const Damper& y) { return SameBits(&x.state, &y.state, 1); };
    if (!damper(*a.inputDamper, *b.inputDamper))
        return "inputDamper";
    if (!line(*a.tapDelay, *b.tapDelay))
        return "tapDelay";
    for (int i = 0; i < 4; ++i) {
        if (!line(*a.fdnDelays[i], *b.fdnDelays[i]))
            return "fdnDelays[" + std::to_string(i) + "]";
        if (!damper(*a.fdnDampers[i], *b.fdnDampers[i]))
            return "fdnDampers[" + std::to_string(i) + "]";
        if (!diffuser(*a.leftDiffusers[i], *b.leftDiffusers[i]))
            return "leftDiffusers[" + std::to_string(i) + "]";
        if (i > 0 && !diffuser(*a.rightDiffusers[i], *b.rightDiffusers[i]))
            return "rightDiffusers[" + std::to_string(i) + "]";
    }
    return "";
}

// Every vector path this build and this processor have, and none (null:
// Do frame by frame inside PerformDSPLoop).
inline std::vector<const Stages*> AllStages()
{
    std::vector<const Stages*> all{&kSse2Stages};
#if CORVALEN_AVX2_STAGES
    if (__builtin_cpu_supports("avx2"))
        all.push_back(&kAvx2Stages);
#endif
    all.push_back(nullptr);
    return all;
}

inline std::string StagesName(const Stages* stages) { return stages ? stages->name : "none"; }

} // namespace corvalen::blockpath
