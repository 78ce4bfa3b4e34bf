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
//
// SmoothFrame is the reference, one frame at a time, as Do is for the
// block path; SmoothStretch does the same over stretches of frames, stage
// by stage, with its bits (the tests hold them to each other).

#include "engine/Corvalen.h"

#include "engine/FrameMath.h"
#include "engine/Stages.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace corvalen {
namespace {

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

template <bool kModulated>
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
        if (stages == nullptr) {
            for (; k < end; ++k) {
                ++smoothedFrames;
                const float weight = static_cast<float>(smoothedFrames) / static_cast<float>(smoothingFrames);
                SmoothFrame<kModulated>(inL[k], inR[k], weight, &outL[k], &outR[k]);
            }
        }
        while (k < end) {
            const std::int32_t n = std::min(end - k, SmoothingStretch<kModulated>());
            SmoothStretch<kModulated>(inL + k, inR + k, outL + k, outR + k, n);
            smoothedFrames += n;
            k += n;
        }
        if (smoothedFrames == smoothingFrames)
            EndSmoothing();
    }
    return k;
}

template std::int32_t Corvalen::Smooth<false>(const float*, const float*, float*, float*, std::int32_t);
template std::int32_t Corvalen::Smooth<true>(const float*, const float*, float*, float*, std::int32_t);

void Corvalen::BeginSmoothing()
{
    smoothedFrom = smoothedTo;
    smoothedTo = Tuned();
    smoothedFrames = 0;
    for (int j = 0; j < 7; ++j)
        if (smoothedFrom.diffuserLengths[j] != smoothedTo.diffuserLengths[j])
            DiffuserAt(j).BeginSmoothing(smoothedTo.diffuserLengths[j]);
    // A modulated line read at a new length has an allpass of its own
    // there, starting silent as the crossfade lets it in.
    std::fill_n(lineModulation.nextLast, 4, 0.0f);
}

void Corvalen::EndSmoothing()
{
    for (int j = 0; j < 7; ++j)
        if (smoothedFrom.diffuserLengths[j] != smoothedTo.diffuserLengths[j])
            DiffuserAt(j).EndSmoothing();
    for (int i = 0; i < 4; ++i)
        if (smoothedFrom.lineLengths[i] != smoothedTo.lineLengths[i])
            lineModulation.last[i] = lineModulation.nextLast[i];
    smoothedFrames = 0;
}

// One frame of Do and the mix, on the way from `smoothedFrom` to `smoothedTo`.
template <bool kModulated>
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
    if constexpr (kModulated) {
        if (lineModulation.Due())
            lineModulation.Tick();
    }
    for (int i = 0; i < 4; ++i) {
        const std::int32_t from = a.lineLengths[i], to = b.lineLengths[i];
        const float read = kModulated ? ModulatedReading(i, from, a.lineGains[i], to, b.lineGains[i], weight)
                                      : Reading(*fdnDelays[i], from, a.lineGains[i], to, b.lineGains[i], weight);
        late[i] = fdnDampers[i]->Process(read, Mix(a.damping[i], b.damping[i], weight));
    }
    if constexpr (kModulated)
        lineModulation.Advance();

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

namespace corvalen {

template <bool kModulated>
std::int32_t Corvalen::SmoothingStretch() const
{
    // A feedback line is read at least this far back at both lengths, so
    // a stretch this long reads nothing it writes; a modulated one is read
    // short of its length.
    const std::int32_t shortBy = kModulated ? lineModulation.MostShort() : 0;
    std::int32_t n = kSmoothingRow;
    for (int i = 0; i < 4; ++i)
        n = std::min({n, smoothedFrom.lineLengths[i] - shortBy, smoothedTo.lineLengths[i] - shortBy});
    return std::max<std::int32_t>(n, 1);
}

// SmoothFrame over n frames, stage by stage in the vector code; the
// weights go on from smoothedFrames.
template <bool kModulated>
void Corvalen::SmoothStretch(const float* inL, const float* inR, float* outL, float* outR, std::int32_t n)
{
    SmoothingRun run{};
    run.from = &smoothedFrom;
    run.to = &smoothedTo;
    run.done = smoothedFrames;
    run.frames = smoothingFrames;
    run.inL = inL;
    run.inR = inR;
    run.outL = outL;
    run.outR = outR;
    run.n = n;
    run.inputState = &inputDamper->state;
    for (int i = 0; i < 4; ++i) {
        run.tapFrom[i] = tapDelay->At(smoothedFrom.tapLengths[i]);
        run.tapTo[i] = tapDelay->At(smoothedTo.tapLengths[i]);
        run.lineFrom[i] = fdnDelays[i]->At(smoothedFrom.lineLengths[i]);
        run.lineTo[i] = fdnDelays[i]->At(smoothedTo.lineLengths[i]);
        run.lineHeads[i] = fdnDelays[i]->Head();
        run.lineStates[i] = fdnDampers[i]->state;
    }
    run.tapHead = tapDelay->Head();
    for (int j = 0; j < 7; ++j) {
        const Diffuser& d = DiffuserAt(j);
        run.diffusers[j] = d.Head();
        run.smoothing[j] = smoothedFrom.diffuserLengths[j] != smoothedTo.diffuserLengths[j];
        if (run.smoothing[j])
            run.next[j] = d.SmoothingHead();
    }

    if constexpr (kModulated) {
        ModulatedSpan from[kMostSpans], to[kMostSpans];
        ModulatedSmoothing lines{from, to, ModulatedSpans(n, smoothedFrom.lineLengths, from, smoothedTo.lineLengths, to),
                                 lineModulation.last, lineModulation.nextLast};
        stages->smoothModulated(run, lines);
        // The coefficients go on from where the last span left them.
        std::copy_n(from[lines.spans - 1].eta, 4, lineModulation.eta);
    } else {
        stages->smooth(run);
    }

    tapDelay->Resume(run.tapHead);
    for (int i = 0; i < 4; ++i) {
        fdnDelays[i]->Resume(run.lineHeads[i]);
        fdnDampers[i]->state = run.lineStates[i];
    }
    for (int j = 0; j < 7; ++j) {
        Diffuser& d = DiffuserAt(j);
        d.Resume(run.diffusers[j]);
        if (run.smoothing[j])
            d.ResumeSmoothing(run.next[j]);
    }
}

} // namespace corvalen
