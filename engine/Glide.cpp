// The smooth mode's smoothing path: frame by frame, and only while a fade
// runs. A fade goes from the tuning the signal path last ran with to the
// one in force when it began, over FadeFrames(): each delay whose length
// changed is read at both lengths, each read with its own gain, and the two
// crossfaded, inside the feedback loop, so no step ever enters it; every
// gain and coefficient moves in a straight line; a diffuser whose length
// changed runs at both lengths and its outputs are crossfaded. A change
// made during a fade waits for its end and then gets a fade of its own, so
// no fade is ever cut short. With no fade under way the block path runs,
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

// A delay line read as the fade has it: at one length with a moving gain,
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

std::int32_t Corvalen::Glide(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    if (count <= 0)
        return 0;
    if (!playing) {
        // The first block since construction or Flush: whatever was set
        // until now is simply in force, as in the exact mode.
        playing = true;
        heard = Tuned();
        for (int j = 0; j < 7; ++j)
            DiffuserAt(j).Fit(heard.diffuserLengths[j]);
        return 0;
    }
    std::int32_t k = 0;
    while (k < count) {
        if (fadeDone == 0) {
            if (SameTuning(heard, Tuned()))
                break;
            BeginFade();
        }
        const std::int32_t end = k + std::min(count - k, fadeFrames - fadeDone);
        for (; k < end; ++k) {
            ++fadeDone;
            const float weight = static_cast<float>(fadeDone) / static_cast<float>(fadeFrames);
            GlideFrame(inL[k], inR[k], weight, &outL[k], &outR[k]);
        }
        if (fadeDone == fadeFrames)
            EndFade();
    }
    return k;
}

void Corvalen::BeginFade()
{
    from = heard;
    heard = Tuned();
    fadeDone = 0;
    for (int j = 0; j < 7; ++j)
        if (from.diffuserLengths[j] != heard.diffuserLengths[j])
            DiffuserAt(j).BeginGlide(heard.diffuserLengths[j]);
}

void Corvalen::EndFade()
{
    for (int j = 0; j < 7; ++j)
        if (from.diffuserLengths[j] != heard.diffuserLengths[j])
            DiffuserAt(j).EndGlide();
    fadeDone = 0;
}

// One frame of Do and the mix, on the way from `from` to `heard`.
void Corvalen::GlideFrame(float left, float right, float weight, float* outL, float* outR)
{
    const Snapshot& a = from;
    const Snapshot& b = heard;
    const auto diffuse = [&](int j, float input) {
        Diffuser& d = DiffuserAt(j);
        return a.diffuserLengths[j] == b.diffuserLengths[j] ? d.Process(input) : d.Glide(input, weight);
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
