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
        if (stages == nullptr) {
            for (; k < end; ++k) {
                ++smoothedFrames;
                const float weight = static_cast<float>(smoothedFrames) / static_cast<float>(smoothingFrames);
                SmoothFrame(inL[k], inR[k], weight, &outL[k], &outR[k]);
            }
        }
        while (k < end) {
            const std::int32_t n = std::min(end - k, SmoothingStretch());
            SmoothStretch(inL + k, inR + k, outL + k, outR + k, n);
            smoothedFrames += n;
            k += n;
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

namespace corvalen {
namespace {

// Each stage of a smoothing stretch is a loop over rows of plain floats
// that the compiler may run several frames to an instruction: every frame
// is computed as SmoothFrame computes it, with the same operations in the
// same order, so the lanes give its bits.

// The frames of a ring, up to where it wraps and then from its start.
template <class Visit>
void ForEachRun(Ring ring, std::int32_t n, Visit visit)
{
    for (std::int32_t k = 0; k < n;) {
        const std::int32_t run = std::min(n - k, ring.Room());
        visit(ring.Here(), k, run);
        ring.Advance(run);
        k += run;
    }
}

void ReadRing(const Ring& ring, float* __restrict out, std::int32_t n)
{
    ForEachRun(ring, n, [&](const float* p, std::int32_t k, std::int32_t run) { std::copy_n(p, run, out + k); });
}

// Into a delay line as Write puts it, and the head moved on.
void WriteRing(Ring& head, const float* __restrict in, std::int32_t n)
{
    ForEachRun(head, n, [&](float* __restrict p, std::int32_t k, std::int32_t run) {
        for (std::int32_t j = 0; j < run; ++j)
            p[j] = SanitizeSample(in[k + j]);
    });
    head.slot = static_cast<std::int32_t>((head.slot + static_cast<std::int64_t>(n)) % head.size);
}

// Mix of two constants by a row of weights.
void MixRow(float a, float b, const float* __restrict weight, float* __restrict out, std::int32_t n)
{
    for (std::int32_t k = 0; k < n; ++k)
        out[k] = Mix(a, b, weight[k]);
}

// Reading() over a row: `readA` and `readB` hold the line at each length.
void ReadingRow(const float* __restrict readA, float gainA, const float* __restrict readB, float gainB, bool sameLength,
                const float* __restrict weight, float* __restrict out, std::int32_t n)
{
    if (sameLength) {
        for (std::int32_t k = 0; k < n; ++k)
            out[k] = Mix(gainA, gainB, weight[k]) * readA[k];
        return;
    }
    for (std::int32_t k = 0; k < n; ++k)
        out[k] = (1.0f - weight[k]) * gainA * readA[k] + weight[k] * gainB * readB[k];
}

// A one-pole lowpass whose coefficient moves: its shares of the input
// first, then the recursion, the only serial part.
void DamperRow(float& state, const float* __restrict coefficient, float* __restrict inOut, std::int32_t n)
{
    for (std::int32_t k = 0; k < n; ++k)
        inOut[k] = OnePoleShare(coefficient[k], inOut[k]);
    float s = state;
    for (std::int32_t k = 0; k < n; ++k) {
        s = OnePoleStep(coefficient[k], s, inOut[k]);
        inOut[k] = s;
    }
    state = s;
}

// Diffuser::Process over a row, in place; a run before the ring wraps
// visits each slot once.
void AllpassRow(AllpassRing& diffuser, float* __restrict inOut, std::int32_t n)
{
    const float g = diffuser.coefficient;
    ForEachRun(diffuser.ring, n, [&](float* __restrict p, std::int32_t k, std::int32_t run) {
        for (std::int32_t j = 0; j < run; ++j)
            inOut[k + j] = AllpassStep(p + j, g, inOut[k + j]);
    });
    diffuser.ring.slot = static_cast<std::int32_t>((diffuser.ring.slot + static_cast<std::int64_t>(n)) % diffuser.ring.size);
}

// Diffuser::ProcessSmoothing over a row, in place: the old allpass on the
// input, the new one on `weight` of it, and the old one's share faded out.
void SmoothingAllpassRow(AllpassRing& old, AllpassRing& next, const float* __restrict weight, float* __restrict inOut,
                         float* __restrict scratch, std::int32_t n)
{
    for (std::int32_t k = 0; k < n; ++k)
        scratch[k] = weight[k] * inOut[k];
    AllpassRow(old, inOut, n);
    AllpassRow(next, scratch, n);
    for (std::int32_t k = 0; k < n; ++k)
        inOut[k] = (1.0f - weight[k]) * inOut[k] + scratch[k];
}

} // namespace

std::int32_t Corvalen::SmoothingStretch() const
{
    // A feedback line is read at least this far back at both lengths, so
    // a stretch this long reads nothing it writes.
    std::int32_t n = kSmoothingStretch;
    for (int i = 0; i < 4; ++i)
        n = std::min({n, smoothedFrom.lineLengths[i], smoothedTo.lineLengths[i]});
    return std::max<std::int32_t>(n, 1);
}

// SmoothFrame over n frames, stage by stage; the weights go on from
// smoothedFrames.
void Corvalen::SmoothStretch(const float* inL, const float* inR, float* outL, float* outR, std::int32_t n)
{
    const Snapshot& a = smoothedFrom;
    const Snapshot& b = smoothedTo;
    constexpr std::int32_t kRow = kSmoothingStretch;
    float weight[kRow], dryL[kRow], dryR[kRow], x[kRow], z[kRow], gains[kRow], scratch[kRow];
    float early[4][kRow], late[4][kRow], readA[kRow], readB[kRow], yl[kRow], yr[kRow];

    for (std::int32_t k = 0; k < n; ++k)
        weight[k] = static_cast<float>(smoothedFrames + 1 + k) / static_cast<float>(smoothingFrames);
    // Both inputs read first: an output may be either input.
    for (std::int32_t k = 0; k < n; ++k) {
        dryL[k] = inL[k];
        dryR[k] = inR[k];
    }
    for (std::int32_t k = 0; k < n; ++k)
        x[k] = GuardInput(MonoFeed(dryL[k], dryR[k]));

    const auto diffuse = [&](int j, float* row) {
        Diffuser& d = DiffuserAt(j);
        AllpassRing head = d.Head();
        if (a.diffuserLengths[j] == b.diffuserLengths[j]) {
            AllpassRow(head, row, n);
        } else {
            AllpassRing next = d.SmoothingHead();
            SmoothingAllpassRow(head, next, weight, row, scratch, n);
            d.ResumeSmoothing(next);
        }
        d.Resume(head);
    };

    // The input damper and diffuser.
    std::copy_n(x, n, z);
    MixRow(a.inputCoefficient, b.inputCoefficient, weight, gains, n);
    DamperRow(inputDamper->state, gains, z, n);
    diffuse(0, z);

    // The taps are read after the stretch is in the tap line, as short taps
    // reach into it; a tap so long that the stretch overwrites its slots
    // first is read before.
    const std::int32_t tapSize = tapDelay->Size();
    const auto longTap = [&](std::int32_t length) { return length >= n && tapSize - length < n; };
    float tapRows[4][2][kRow];
    for (int i = 0; i < 4; ++i) {
        if (longTap(a.tapLengths[i]))
            ReadRing(tapDelay->At(a.tapLengths[i]), tapRows[i][0], n);
        if (longTap(b.tapLengths[i]))
            ReadRing(tapDelay->At(b.tapLengths[i]), tapRows[i][1], n);
    }
    Ring tapStarts[4][2];
    for (int i = 0; i < 4; ++i) {
        tapStarts[i][0] = tapDelay->At(a.tapLengths[i]);
        tapStarts[i][1] = tapDelay->At(b.tapLengths[i]);
    }
    Ring tapHead = tapDelay->Head();
    WriteRing(tapHead, z, n);
    tapDelay->Resume(tapHead);
    for (int i = 0; i < 4; ++i) {
        const bool same = a.tapLengths[i] == b.tapLengths[i];
        if (!longTap(a.tapLengths[i]))
            ReadRing(tapStarts[i][0], tapRows[i][0], n);
        if (!same && !longTap(b.tapLengths[i]))
            ReadRing(tapStarts[i][1], tapRows[i][1], n);
        ReadingRow(tapRows[i][0], a.tapGains[i], tapRows[i][1], b.tapGains[i], same, weight, early[i], n);
    }

    // The feedback lines, read at least n frames back, through their dampers.
    for (int i = 0; i < 4; ++i) {
        const bool same = a.lineLengths[i] == b.lineLengths[i];
        ReadRing(fdnDelays[i]->At(a.lineLengths[i]), readA, n);
        if (!same)
            ReadRing(fdnDelays[i]->At(b.lineLengths[i]), readB, n);
        ReadingRow(readA, a.lineGains[i], readB, b.lineGains[i], same, weight, late[i], n);
        MixRow(a.damping[i], b.damping[i], weight, gains, n);
        DamperRow(fdnDampers[i]->state, gains, late[i], n);
    }

    // OutputSum, then the matrix and each line's tap back into the lines.
    float* const sum = yl;
    for (std::int32_t k = 0; k < n; ++k) {
        const float w = weight[k];
        const float lateNow[4] = {late[0][k], late[1][k], late[2][k], late[3][k]};
        const float earlyNow[4] = {early[0][k], early[1][k], early[2][k], early[3][k]};
        sum[k] = OutputSum(lateNow, earlyNow, Mix(a.tailGain, b.tailGain, w), Mix(a.earlyGain, b.earlyGain, w), x[k]);
    }
    for (std::int32_t k = 0; k < n; ++k) {
        float lateNow[4] = {late[0][k], late[1][k], late[2][k], late[3][k]};
        FeedbackMatrix(lateNow, lateNow);
        for (int i = 0; i < 4; ++i)
            late[i][k] = lateNow[i] + early[i][k];
    }
    for (int i = 0; i < 4; ++i) {
        Ring head = fdnDelays[i]->Head();
        WriteRing(head, late[i], n);
        fdnDelays[i]->Resume(head);
    }

    // The two output chains, and the dry/wet mix.
    std::copy_n(sum, n, yr);
    for (int j = 0; j < 3; ++j) {
        diffuse(1 + j, yl);
        diffuse(4 + j, yr);
    }
    for (std::int32_t k = 0; k < n; ++k) {
        const float w = weight[k];
        const float dry = Mix(a.dryGain, b.dryGain, w), wet = Mix(a.wetGain, b.wetGain, w);
        outL[k] = DryWet(dry, dryL[k], wet, yl[k]);
        outR[k] = DryWet(dry, dryR[k], wet, yr[k]);
    }
}

} // namespace corvalen
