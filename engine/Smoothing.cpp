// The smooth mode's smoothing path: frame by frame, and only while a smoothing
// runs. A smoothing goes from the tuning the signal path last ran with to the
// one in force when it began, over SmoothingFrames(): each delay whose length
// changed is read at both lengths, each read with its own gain, and the two
// crossfaded, inside the feedback loop, so no step ever enters it; every
// gain and coefficient moves in a straight line; a diffuser whose length
// changed runs at both lengths and its outputs are crossfaded. A change
// made during a smoothing waits for its end and then gets a smoothing of its
// own, so none is ever cut short. With no smoothing under way the block path runs,
// and its bits are the exact mode's.

#include "engine/Corvalen.h"

#include "engine/FrameMath.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace corvalen {
namespace {

// `weight` of the way from a to b: a at 0, exactly b at 1.
inline float Mix(float a, float b, float weight) { return (1.0f - weight) * a + weight * b; }

// A delay line read as the smoothing has it: at one length with a moving gain,
// or at two, each with its own gain.
inline float Reading(const DelayLine& line, std::int32_t lengthA, float gainA, std::int32_t lengthB, float gainB,
                     float weight)
{
    if (lengthA == lengthB)
        return Mix(gainA, gainB, weight) * line.Read(lengthA);
    return (1.0f - weight) * gainA * line.Read(lengthA) + weight * gainB * line.Read(lengthB);
}

} // namespace

static_assert(std::is_trivially_copyable_v<Snapshot> && sizeof(Snapshot) % 4 == 0);

bool Corvalen::SameTuning(const Snapshot& a, const Snapshot& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::int32_t Corvalen::Smooth(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    if (count <= 0)
        return 0;
    if (!playing) {
        // The first block since construction or Flush: whatever was set
        // until now is simply in force, as in the exact mode.
        playing = true;
        smoothedTo = Tuned();
        for (int j = 0; j < 7; ++j)
            DiffuserAt(j).Fit(smoothedTo.diffuserLengths[j]);
        return 0;
    }
    std::int32_t k = 0;
    while (k < count) {
        if (smoothedFrames == 0) {
            if (SameTuning(smoothedTo, Tuned()))
                break;
            BeginSmoothing();
        }
        const std::int32_t end = k + std::min(count - k, smoothingFrames - smoothedFrames);
        for (; k < end; ++k) {
            ++smoothedFrames;
            const float weight = static_cast<float>(smoothedFrames) / static_cast<float>(smoothingFrames);
            SmoothFrame(inL[k], inR[k], weight, &outL[k], &outR[k]);
        }
        if (smoothedFrames == smoothingFrames)
            EndSmoothing();
    }
    return k;
}

void Corvalen::BeginSmoothing()
{
    smoothedFrom = smoothedTo;
    smoothedTo = Tuned();
    smoothedFrames = 0;
    for (int j = 0; j < 7; ++j)
        if (smoothedFrom.diffuserLengths[j] != smoothedTo.diffuserLengths[j])
            DiffuserAt(j).BeginSmoothing(smoothedTo.diffuserLengths[j]);
}

void Corvalen::EndSmoothing()
{
    for (int j = 0; j < 7; ++j)
        if (smoothedFrom.diffuserLengths[j] != smoothedTo.diffuserLengths[j])
            DiffuserAt(j).EndSmoothing();
    smoothedFrames = 0;
}

// One frame of Do and the mix, on the way from `smoothedFrom` to `smoothedTo`.
void Corvalen::SmoothFrame(float left, float right, float weight, float* outL, float* outR)
{
    const Snapshot& a = smoothedFrom;
    const Snapshot& b = smoothedTo;
    const auto diffuse = [&](int j, float input) {
        Diffuser& d = DiffuserAt(j);
        return a.diffuserLengths[j] == b.diffuserLengths[j] ? d.Process(input) : d.ProcessSmoothing(input, weight);
    };

    const float x = GuardInput(MonoFeed(left, right));
    float z = inputDamper->Process(x, Mix(a.inputCoefficient, b.inputCoefficient, weight));
    z = diffuse(0, z);

    float early[4];
    for (int i = 0; i < 4; ++i)
        early[i] = Reading(*tapDelay, a.tapLengths[i], a.tapGains[i], b.tapLengths[i], b.tapGains[i], weight);
    tapDelay->Write(z);

    float late[4];
    for (int i = 0; i < 4; ++i) {
        const float read = Reading(*fdnDelays[i], a.lineLengths[i], a.lineGains[i], b.lineLengths[i], b.lineGains[i], weight);
        late[i] = fdnDampers[i]->Process(read, Mix(a.damping[i], b.damping[i], weight));
    }

    const float sum = OutputSum(late, early, Mix(a.tailGain, b.tailGain, weight), Mix(a.earlyGain, b.earlyGain, weight), x);
    FeedbackMatrix(late, late);
    for (int i = 0; i < 4; ++i)
        fdnDelays[i]->Write(late[i] + early[i]);

    float yl = sum, yr = sum;
    for (int j = 0; j < 3; ++j) {
        yl = diffuse(1 + j, yl);
        yr = diffuse(4 + j, yr);
    }
    const float dry = Mix(a.dryGain, b.dryGain, weight), wet = Mix(a.wetGain, b.wetGain, weight);
    *outL = DryWet(dry, left, wet, yl);
    *outR = DryWet(dry, right, wet, yr);
}

} // namespace corvalen
