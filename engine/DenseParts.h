#pragma once

// The dense voice's parts and its fixed mixes, for the two files that run
// it: the block path (DenseVoice.cpp) and the smoothing path
// (DenseSmoothing.cpp), which must mix as the block path does.

#include "engine/DenseVoice.h"
#include "engine/Modulation.h"
#include "engine/Stages.h"

#include <cstdint>
#include <memory>

namespace corvalen {

// A ring's slot `delay` behind `head`.
inline float Behind(const float* ring, std::int32_t size, std::int32_t head, std::int32_t delay)
{
    const std::int32_t r = head - delay;
    return ring[r < 0 ? r + size : r];
}

struct DenseVoice::Line {
    std::unique_ptr<float[]> buffer;
    std::int32_t size = 0;
    std::int32_t head = 0;
    std::int32_t length = 1;

    float At(std::int32_t delay) const { return Behind(buffer.get(), size, head, delay); }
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
// The modulated lines' phasors turn a group of kPhasorGroup frames at a
// time: a frame's delay lies on the straight line between the delays at
// its group's start and at the next group's, which the phasors' slow turn
// (under a ten-thousandth of a turn a group) keeps within a millionth of a
// sample of the arc. Along that line a group's delays move one way, so its
// first and last frames tell whether all its reads lie in the same whole
// samples. The groups' starts come back to the unit circle every
// kRenormalFrames. Both paths count the frames from the voice's flush,
// whatever their stretches.
constexpr std::int32_t kPhasorGroup = 8;
constexpr std::int32_t kRenormalFrames = 256;
static_assert(kRenormalFrames % kPhasorGroup == 0);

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

// The sine of a phasor (c, s) turned by a whole group (TurnPhasor turns
// it to the next group's start).
template <typename T> inline T GroupEndSine(T c, T s, T groupCos, T groupSin) { return s * groupCos + c * groupSin; }

// A modulated line's read sits `base - half * sine` samples back plus half
// a sample: from its length and depth, the delay at its longest less half
// a sample, and half the depth. Never under one sample, so truncation is
// the floor; the read takes the floor's whole samples and an allpass whose
// coefficient comes from the fraction left (plus that half sample).
inline float ReadBase(float length, float depth) { return length - 0.5f * depth - 0.5f; }
inline float ReadHalfDepth(float depth) { return 0.5f * depth; }
template <typename T> inline T ShiftedDelay(T base, T half, T sine) { return base - half * sine; }
// The shifted delay `place` frames into a group, from the group's first
// and the change to the next group's first.
template <typename T> inline T AlongGroup(T start, T span, int place)
{
    return start + span * (static_cast<float>(place) * (1.0f / kPhasorGroup));
}
// The shifted delay of the frame `place` into its group, whose phasor
// starts at (c, s).
template <typename T> inline T FrameDelay(T base, T half, T c, T s, T groupCos, T groupSin, int place)
{
    const T start = ShiftedDelay(base, half, s);
    return AlongGroup(start, ShiftedDelay(base, half, GroupEndSine(c, s, groupCos, groupSin)) - start, place);
}
template <typename T> inline T AllpassCoefficient(T fraction) { return (0.5f - fraction) / (1.5f + fraction); }
// The interpolating allpass's read is Modulation.h's AllpassRead.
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
