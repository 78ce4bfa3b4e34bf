#pragma once

#include "engine/Corvalen.h"
#include "engine/FpMode.h"
#include "tests/common/Program.h"
#include "tests/common/Stereo.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

namespace corvalen::test {

inline void ApplyProgram(Corvalen& engine, const float (&values)[8] = kProgramValues)
{
    for (int i = 0; i < 8; ++i)
        engine.SetParameterValue(i, values[i]);
}

inline Stereo Process(Corvalen& engine, const Stereo& in)
{
    Stereo out(in.left.size());
    engine.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                          static_cast<std::int32_t>(in.left.size()));
    return out;
}

// The reference for the block path: one Do per frame, mixed as
// PerformDSPLoop mixes, and like it in the engine's floating-point mode
// (the mix would otherwise keep subnormal products that the engine flushes).
inline void FrameByFrame(Corvalen& e, const float* inL, const float* inR, float* outL, float* outR, std::size_t n)
{
    const EngineFpMode mode;
    const Snapshot tuned = e.Inspect().tuned;
    for (std::size_t k = 0; k < n; ++k) {
        const float left = inL[k], right = inR[k];
        float yl, yr;
        e.Do(left + 0.5f * right, &yl, &yr);
        outL[k] = tuned.dryGain * left + tuned.wetGain * yl;
        outR[k] = tuned.dryGain * right + tuned.wetGain * yr;
    }
}

inline Stereo FrameByFrame(Corvalen& e, const Stereo& in)
{
    Stereo out(in.left.size());
    FrameByFrame(e, in.left.data(), in.right.data(), out.left.data(), out.right.data(), in.left.size());
    return out;
}

// A number as part of a test name, its sign and point kept: -0.5 gives
// "minus_0_5", 1e-07 "1e_minus_7", -inf "minus_inf", +inf "plus_inf".
inline std::string NumberName(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    std::string name = std::isinf(value) && value > 0 ? "plus_" : "";
    for (const char* c = text; *c; ++c) {
        if (*c == '-')
            name += c == text ? "minus_" : "_minus_";
        else if (*c == '.')
            name += '_';
        else if (*c == '0' && c > text + 1 && c[-2] == 'e')
            continue; // no leading zero in an exponent
        else if (*c != '+')
            name += *c;
    }
    return name;
}

// A float for a failure message: its value and its bits.
inline std::string Described(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[48];
    std::snprintf(text, sizeof text, "%.9g (0x%08X)", value, static_cast<unsigned>(bits));
    return text;
}

// For tables whose cases carry their test names in a `name` field.
struct NameField {
    template <class Info>
    std::string operator()(const Info& info) const { return info.param.name; }
};

inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

inline bool SameBits(const Stereo& a, const Stereo& b) { return SameBits(a.left, b.left) && SameBits(a.right, b.right); }

} // namespace corvalen::test
