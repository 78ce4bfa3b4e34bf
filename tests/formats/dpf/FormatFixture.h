#pragma once

// What the format tests share: the input they render, and the VST 2
// module's own output for it, the reference every format must match bit for
// bit.

#include "hosts/vst2/Host.h"
#include "core/Parameters.h"
#include "tests/common/Stereo.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace formats_test {

using corvalen::test::FirstDifference;
using corvalen::test::Stereo;

// An impulse followed by a stretch of noise, so that both the tail and a
// loud steady input are compared.
inline Stereo TestInput(std::size_t frames, std::uint32_t seed = 7)
{
    Stereo in = corvalen::test::Impulse(frames, 1.0f, -0.5f);
    for (std::size_t i = frames / 2; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        in.left[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        seed = seed * 1664525u + 1013904223u;
        in.right[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    return in;
}

// Cuts the frames into blocks of the given sizes, repeated, and calls
// process(inL, inR, outL, outR, n) for each.
template <class Process>
Stereo RenderBlocks(const Stereo& in, const std::vector<std::uint32_t>& blocks, Process process)
{
    Stereo out(in.frames());
    std::fill(out.left.begin(), out.left.end(), 1.0f);
    std::fill(out.right.begin(), out.right.end(), 1.0f);
    std::size_t done = 0;
    for (std::size_t k = 0; done < in.frames(); ++k) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(blocks[k % blocks.size()], in.frames() - done));
        process(in.left.data() + done, in.right.data() + done, out.left.data() + done, out.right.data() + done, n);
        done += n;
    }
    return out;
}

// A VST 2 instance as it stands, fed the input in blocks of 512.
inline Stereo Vst2Process(vst2::Effect& fx, const Stereo& in)
{
    return RenderBlocks(in, {512}, [&](const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n) {
        float* inputs[2] = {const_cast<float*>(inL), const_cast<float*>(inR)};
        float* outputs[2] = {outL, outR};
        fx.processReplacing(inputs, outputs, static_cast<vst2::VstInt32>(n));
    });
}

// The VST 2 module switched on at the rate, given the normalized values
// (index, value) in order, then fed the input in blocks of 512.
struct Setting {
    int index;
    float normalized;
};

inline Stereo Vst2Render(const Stereo& in, float rate, const std::vector<Setting>& settings = {})
{
    vst2::Effect fx(CORVALEN_VST2_MODULE);
    fx.setSampleRate(rate);
    fx.resume();
    for (const Setting& s : settings)
        fx.setParameter(s.index, s.normalized);
    return Vst2Process(fx, in);
}

// The value a format host sends and reads for a normalized one: the table's
// shown value (the rounded default for the default), in single precision as
// DPF carries it.
inline float Shown(int index, float normalized)
{
    return static_cast<float>(corvalen::HostValue(index, normalized));
}

// One format of a suite run over several, each through our host for it: the
// name the case is called by, and a session of it opened.
template <typename Session>
struct FormatCase {
    const char* name;
    std::function<std::unique_ptr<Session>()> open;
};

template <typename Session>
void PrintTo(const FormatCase<Session>& format, std::ostream* out)
{
    *out << format.name;
}

} // namespace formats_test
