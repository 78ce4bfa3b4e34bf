#pragma once

#include "engine/Corvalen.h"
#include "tests/engine/EngineFixture.h"
#include "engine/FpMode.h"
#include "engine/Stages.h"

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
// returns an empty string: every value, position and coefficient, bit for
// bit. The last frame's late and early terms need no comparison of their
// own: they are the damper states and the lines' newest slots.
inline std::string StateDifference(const Corvalen& a, const Corvalen& b)
{
    const auto memory = [](const Memory& x, const Memory& y) {
        return x.size == y.size && x.position == y.position && SameBits(x.values, y.values, x.size);
    };
    const auto element = [&](const Element& x, const Element& y) {
        return memory(x.memory, y.memory) && SameBits(&x.coefficient, &y.coefficient, 1);
    };
    const Inspection x = a.Inspect(), y = b.Inspect();
    const auto at = [](const char* what, int i) { return std::string(what) + "[" + std::to_string(i) + "]"; };
    if (!element(x.inputDamper, y.inputDamper))
        return "inputDamper";
    if (!element(x.inputDiffuser, y.inputDiffuser))
        return "inputDiffuser";
    if (!memory(x.tapLine, y.tapLine))
        return "tapLine";
    for (int i = 0; i < 4; ++i) {
        if (!memory(x.lines[i], y.lines[i]))
            return at("lines", i);
        if (!element(x.lineDampers[i], y.lineDampers[i]))
            return at("lineDampers", i);
    }
    for (int i = 0; i < 3; ++i) {
        if (!element(x.leftChain[i], y.leftChain[i]))
            return at("leftChain", i);
        if (!element(x.rightChain[i], y.rightChain[i]))
            return at("rightChain", i);
    }
    return "";
}

// The one way a test writes an engine's memory: to put values in it that
// no signal could (the inspection view is read-only for everything else).
inline float* Writable(const Memory& memory) { return const_cast<float*>(memory.values); }

// Every vector path this build and this processor have, and none (null:
// Do frame by frame inside PerformDSPLoop).
inline std::vector<const Stages*> AllStages()
{
    std::vector<const Stages*> all;
#if CORVALEN_X86_SIMD
    all.push_back(&kSse2Stages);
#endif
#if CORVALEN_AVX2_STAGES
    if (__builtin_cpu_supports("avx2"))
        all.push_back(&kAvx2Stages);
#endif
    all.push_back(nullptr);
    return all;
}

inline std::string StagesName(const Stages* stages) { return stages ? stages->name : "none"; }

// Where a host puts a block's output: buffers of its own, each channel over
// its own input, or each over the other channel's input.
enum class Buffers { Separate, InPlace, Crossed };
inline const char* const kBufferNames[] = {"separate", "in_place", "crossed"};

// PerformDSPLoop on `in` with its output where `buffers` says; `in` may be
// overwritten, as a host's would.
inline Stereo ProcessInto(Corvalen& engine, Stereo& in, Buffers buffers)
{
    const auto n = static_cast<std::int32_t>(in.left.size());
    Stereo out(in.left.size());
    switch (buffers) {
    case Buffers::Separate:
        engine.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), n);
        break;
    case Buffers::InPlace:
        engine.PerformDSPLoop(in.left.data(), in.right.data(), in.left.data(), in.right.data(), n);
        out = in;
        break;
    case Buffers::Crossed:
        engine.PerformDSPLoop(in.left.data(), in.right.data(), in.right.data(), in.left.data(), n);
        out.left = in.right;
        out.right = in.left;
        break;
    }
    return out;
}

} // namespace corvalen::blockpath
