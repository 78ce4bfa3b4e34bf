#pragma once

// The dense voice's parts and its fixed mixes, for the two files that run
// it: the block path (DenseVoice.cpp) and the smoothing path
// (DenseSmoothing.cpp), which must mix as the block path does.

#include "engine/DenseVoice.h"
#include "engine/Stages.h"

#include <cstdint>
#include <memory>

namespace corvalen {

struct DenseVoice::Line {
    std::unique_ptr<float[]> buffer;
    std::int32_t size = 0;
    std::int32_t head = 0;
    std::int32_t length = 1;

    float At(std::int32_t delay) const
    {
        std::int32_t r = head - delay;
        if (r < 0)
            r += size;
        return buffer[r];
    }
};

// The channels' delays of one diffusion step, each a ring long enough to
// take a whole stretch before its longest delay is read, with a stretch's
// slots past its end for the stage, which reads a stretch in one run and
// writes vectors across the end. A step's rings
// are all as long, so that the stretches written into them end all at the
// same frame. The first step's channels all carry the feed alike, so they
// share one ring, written once. The heads of a step move together.
struct DenseVoice::Step {
    float* buffer[kChannels] = {};
    std::int32_t size[kChannels] = {};
    std::int32_t head[kChannels] = {};
    std::int32_t delay[kChannels] = {};
};

namespace dense {

// How much of each step the early sound takes: the first steps are too
// sparse to be heard alone.
constexpr float kStepWeights[DenseVoice::kSteps] = {0.0f, 0.1f, 0.3f, 0.6f, 0.7f};
// Signs of the sides' mixes of the channels: for each step, left and right
// orthogonal.
constexpr float kEarlySigns[2][DenseVoice::kSteps][DenseVoice::kChannels] = {
    {{1, -1, 1, 1, -1, -1, 1, -1}, {1, 1, -1, 1, -1, 1, -1, -1}, {-1, 1, 1, -1, 1, 1, -1, -1},
     {1, -1, -1, -1, 1, 1, 1, -1}, {-1, -1, 1, 1, 1, -1, 1, -1}},
    {{1, 1, -1, 1, 1, -1, -1, -1}, {1, 1, 1, 1, 1, -1, -1, 1}, {-1, 1, 1, 1, -1, 1, 1, 1},
     {-1, -1, 1, 1, -1, 1, 1, -1}, {1, -1, 1, -1, 1, -1, -1, 1}},
};
// The modulated lines' phasors come back to the unit circle this often.
constexpr std::int32_t kRenormalFrames = 256;
// The signs of the sides' mixes of the lines and of the diffusion's way
// into them, which the block path's stage holds.
inline constexpr const float (&kSideSigns)[DenseVoice::kLines] = DenseLines::kSideSigns;
inline constexpr const float (&kInjectSigns)[DenseVoice::kLines] = DenseLines::kInjectSigns;
static_assert(DenseLines::kLines == DenseVoice::kLines && DenseLines::kFirstModulated == DenseVoice::kFirstModulated);
constexpr float kEighthRoot = 0.35355339f;
// The diffusion's share in the tail's onset.
constexpr float kOnsetShare = 0.6f * kEighthRoot;

template <typename T> inline void Butterfly(T& a, T& b)
{
    const T sum = a + b, difference = a - b;
    a = sum;
    b = difference;
}

// The Hadamard transform of N values (or of N vectors, lane by lane), in
// place, unscaled: butterflies of strides 1, 2, 4 and so on. Unrolled whole,
// so that a frame's transform is its butterflies alone.
template <int N, typename T> inline void Hadamard(T* v)
{
#pragma GCC unroll 16
    for (int h = 1; h < N; h *= 2)
#pragma GCC unroll 16
        for (int i = 0; i < N; i += 2 * h)
#pragma GCC unroll 16
            for (int j = i; j < i + h; ++j)
                Butterfly(v[j], v[j + h]);
}

} // namespace dense
} // namespace corvalen
