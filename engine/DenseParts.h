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
// Signs of the sides' mixes of the channels, which the block path's stage
// holds: for each step, left and right orthogonal.
inline constexpr const float (&kEarlySigns)[2][DenseVoice::kSteps][DenseVoice::kChannels] = DenseStep::kSigns;
static_assert(DenseStep::kSteps == DenseVoice::kSteps);
// The modulated lines' phasors: a group's frames each take the phasor at
// the group's start turned by their place in it, so that no frame's phase
// waits on the one before and only the groups' starts follow one another;
// those come back to the unit circle every kRenormalFrames. Both paths
// count the frames from the voice's flush, whatever their stretches.
constexpr std::int32_t kPhasorGroup = 8;
constexpr std::int32_t kRenormalFrames = 256;
static_assert(kRenormalFrames % kPhasorGroup == 0 && DenseVoice::kPhasorTurns == kPhasorGroup + 1);

// The sine of a frame's phasor, from its group's start (c, s) and the turn
// by the frame's place in the group.
template <typename T> inline T PhasorSine(T c, T s, T turnCos, T turnSin) { return s * turnCos + c * turnSin; }

// Counts a frame from `since`: whether it ends its group, and whether the
// group's next start comes back to the unit circle.
inline bool EndsPhasorGroup(std::int32_t& since, bool& renormal)
{
    renormal = false;
    if (++since % kPhasorGroup != 0)
        return false;
    renormal = since == kRenormalFrames;
    if (renormal)
        since = 0;
    return true;
}

// The next group's start: the phasor turned by a whole group.
template <typename T> inline void NextPhasorGroup(T& c, T& s, T groupCos, T groupSin, bool renormal)
{
    T nextC = c * groupCos - s * groupSin;
    T nextS = s * groupCos + c * groupSin;
    if (renormal) {
        const T g = 1.5f - 0.5f * (nextC * nextC + nextS * nextS);
        nextC *= g;
        nextS *= g;
    }
    c = nextC;
    s = nextS;
}

// A modulated line's read sits `base - half * sine` samples back plus half
// a sample: from its length and depth, the delay at its longest less half
// a sample, and half the depth. Never under one sample, so truncation is
// the floor; the read takes the floor's whole samples and an allpass whose
// coefficient comes from the fraction left (plus that half sample).
inline float ReadBase(float length, float depth) { return length - 0.5f * depth - 0.5f; }
inline float ReadHalfDepth(float depth) { return 0.5f * depth; }
template <typename T> inline T ShiftedDelay(T base, T half, T sine) { return base - half * sine; }
template <typename T> inline T AllpassCoefficient(T fraction) { return (0.5f - fraction) / (1.5f + fraction); }
// The interpolating allpass: the newer read `now`, the one a sample older
// `before`, and its last output.
template <typename T> inline T AllpassRead(T eta, T now, T before, T last) { return eta * now + before - eta * last; }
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
