#include "engine/Corvalen.h"

#include "engine/FpMode.h"
#include "engine/FrameMath.h"
#include "engine/Stages.h"

#include <algorithm>

namespace corvalen {
namespace {

// Whether n frames from a and from b share any memory.
inline bool Overlap(const float* a, const float* b, std::int32_t n)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
    return x < y + bytes && y < x + bytes;
}

} // namespace

bool Corvalen::DryGoesAside(const float* inL, const float* inR, const float* outL, const float* outR, std::int32_t n)
{
    return Overlap(outL, inR, n) || (outL != inL && Overlap(outL, inL, n)) || (outR != inR && Overlap(outR, inR, n));
}

const Stages* BestStages()
{
#if CORVALEN_AVX2_STAGES
    if (__builtin_cpu_supports("avx2"))
        return &kAvx2Stages;
#endif
#if CORVALEN_X86_SIMD
    return &kSse2Stages;
#else
    return nullptr;
#endif
}

void Corvalen::Do(float input, float* yl, float* yr)
{
    const EngineFpMode mode;
    if (DenseEngaged()) {
        TuneDense();
        const float x = GuardInput(input);
        denseVoice->Process(&x, yl, yr, 1, stages);
        return;
    }
    if (LinesModulated()) {
        AskLineModulation();
        Step<true>(input, yl, yr);
        return;
    }
    Step(input, yl, yr);
}

template <bool kModulated>
void Corvalen::Step(float input, float* yl, float* yr)
{
    const float x = GuardInput(input);
    float z = inputDamper->Process(x);
    z = inputDiffuser->Process(z);

    float early[4];
    for (int i = 0; i < 4; ++i)
        early[i] = tapGains[i] * tapDelay->Read(tapLengths[i]);
    tapDelay->Write(z);

    float late[4];
    if constexpr (kModulated) {
        ReadModulation& m = lineModulation;
        if (m.Due())
            m.Tick();
        for (int i = 0; i < 4; ++i) {
            const std::int32_t nearer = fdnLengths[i] - m.back[i];
            const float read = m.Interpolated(i, fdnDelays[i]->Read(nearer), fdnDelays[i]->Read(nearer + 1), m.last[i]);
            late[i] = fdnDampers[i]->Process(fdnGains[i] * read);
        }
        m.Advance();
    } else {
        for (int i = 0; i < 4; ++i)
            late[i] = fdnDampers[i]->Process(fdnGains[i] * fdnDelays[i]->Read(fdnLengths[i]));
    }

    const float sum = OutputSum(late, early, tailGain, earlyGain, x);

    FeedbackMatrix(late, late);
    for (int i = 0; i < 4; ++i)
        fdnDelays[i]->Write(late[i] + early[i]);

    *yl = leftChain[2]->Process(leftChain[1]->Process(leftChain[0]->Process(sum)));
    *yr = rightChain[2]->Process(rightChain[1]->Process(rightChain[0]->Process(sum)));
}

Snapshot Corvalen::Tuned() const
{
    Snapshot t{dryApart ? 0.0f : dryGain, wetGain, earlyGain, tailGain, inputDamper->coefficient, {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < 4; ++i) {
        t.lineLengths[i] = fdnLengths[i];
        t.lineGains[i] = fdnGains[i];
        t.damping[i] = fdnDampers[i]->coefficient;
        t.tapLengths[i] = tapLengths[i];
        t.tapGains[i] = tapGains[i];
    }
    for (int j = 0; j < 7; ++j)
        t.diffuserLengths[j] = diffuserLengths[j];
    return t;
}

// A block goes through in stretches. Within one, every stage but the
// dampers runs over all its frames before the next stage starts. That is
// exact because each element only depends on its own past: a feedback line
// is read at least `n` frames back, so a stretch of n frames reads nothing
// it writes; a diffuser visits each slot once before its ring wraps; the
// tap line is written before its short taps are read. The tuning is read
// afresh per stretch, so a change between blocks takes effect at its first
// frame.
void Corvalen::PerformDSPLoop(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    const EngineFpMode mode;
    if (DenseEngaged())
        PerformVoices(inL, inR, outL, outR, count);
    else
        PerformDesign(inL, inR, outL, outR, count);
}

template <bool kModulated>
[[gnu::always_inline]] inline void Corvalen::RunDesign(const float* inL, const float* inR, float* outL, float* outR,
                                                       std::int32_t count)
{
    // The smooth mode's smoothing first, frame by frame; then, with nothing
    // moving, the stretches.
    std::int32_t k = motion == Motion::kSmooth ? Smooth<kModulated>(inL, inR, outL, outR, count) : 0;
    while (k < count) {
        const Snapshot tuned = Tuned();
        std::int32_t shortest = *std::min_element(tuned.lineLengths, tuned.lineLengths + 4);
        // A modulated line is read short of its length.
        if constexpr (kModulated)
            shortest -= lineModulation.MostShort();
        if (stages == nullptr || shortest < 1) {
            for (const std::int32_t end = k + std::min(count - k, kStretch); k < end; ++k) {
                // Both inputs read first: an output may be the other input.
                const float left = inL[k], right = inR[k];
                float yl, yr;
                Step<kModulated>(MonoFeed(left, right), &yl, &yr);
                outL[k] = DryWet(tuned.dryGain, left, tuned.wetGain, yl);
                outR[k] = DryWet(tuned.dryGain, right, tuned.wetGain, yr);
            }
            continue;
        }
        std::int32_t n = std::min({count - k, kStretch, shortest});
        // Whole vectors where the block goes on, so that no stretch but the
        // last ends in a scalar tail.
        if (n < count - k && n > stages->lanes)
            n -= n % stages->lanes;
        ProcessStretch<kModulated>(inL + k, inR + k, outL + k, outR + k, n, tuned);
        k += n;
    }
}

// The modulation is tested once a block: with none, the design's path as
// it always ran.
void Corvalen::PerformDesign(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    if (LinesModulated()) [[unlikely]] {
        PerformModulated(inL, inR, outL, outR, count);
        return;
    }
    RunDesign<false>(inL, inR, outL, outR, count);
}

void Corvalen::PerformModulated(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    AskLineModulation();
    RunDesign<true>(inL, inR, outL, outR, count);
}

template <bool kModulated>
void Corvalen::ProcessStretch(const float* inL, const float* inR, float* outL, float* outR, std::int32_t n,
                              const Snapshot& tuned)
{
    const Stages& s = *stages;
    alignas(kRowAlignment) float dryL[kStretch], dryR[kStretch];
    alignas(kRowAlignment) float x[kStretch], z[kStretch], sum[kStretch];
    alignas(kRowAlignment) float lateRows[4][kStretch], earlyRows[4][kStretch];
    float* const late[4] = {lateRows[0], lateRows[1], lateRows[2], lateRows[3]};

    // Guarded mono feed and the input damper's share of it. The output
    // chains read the dry inputs last, frame by frame just before they
    // write that frame, the left chain first. Only an output that would
    // overwrite an input before then makes the dry inputs go aside first:
    // the left output over the right input, or an output over another
    // part of its own input.
    const bool keepDry = DryGoesAside(inL, inR, outL, outR, n);
    s.feed(inL, inR, tuned.inputCoefficient, x, z, keepDry ? dryL : nullptr, dryR, n);

    // The mix reads the taps after the stretch is in the tap line: short
    // taps reach into the stretch itself. A tap so long that the stretch
    // overwrites its slots first (the line can be just as long as the
    // longest tap, at very high rates) is read now into a row, and the mix
    // reads that row with a gain of 1, which changes no bit.
    Tap taps[4];
    for (int i = 0; i < 4; ++i) {
        const std::int32_t length = tuned.tapLengths[i];
        taps[i] = {tapDelay->At(length), tuned.tapGains[i]};
        if (length >= n && tapDelay->Size() - length < n) {
            s.read(taps[i], earlyRows[i], n);
            taps[i] = {{earlyRows[i], kStretch, 0}, 1.0f};
        }
    }

    // The five one-pole dampers, the only truly serial stage; the feedback
    // lines are read here, at least n frames back, before this stretch
    // writes them.
    if constexpr (kModulated) {
        ModulatedDampers(tuned, late, z, n);
    } else {
        Ring reads[4];
        float states[4];
        for (int i = 0; i < 4; ++i) {
            reads[i] = fdnDelays[i]->At(tuned.lineLengths[i]);
            states[i] = fdnDampers[i]->state;
        }
        s.dampers(reads, tuned, states, late, z, &inputDamper->state, n);
        for (int i = 0; i < 4; ++i)
            fdnDampers[i]->state = states[i];
    }

    // Input diffuser into the tap line.
    AllpassRing input = inputDiffuser->Head();
    Ring tapHead = tapDelay->Head();
    s.diffuseToLine(input, z, tapHead, n);
    inputDiffuser->Resume(input);
    tapDelay->Resume(tapHead);

    // Signed sum of early and late; the matrix mix plus each line's tap
    // goes back into the feedback lines.
    Ring heads[4];
    for (int i = 0; i < 4; ++i)
        heads[i] = fdnDelays[i]->Head();
    s.mixLate(late, taps, x, tuned.tailGain, tuned.earlyGain, sum, heads, n);
    for (int i = 0; i < 4; ++i)
        fdnDelays[i]->Resume(heads[i]);

    // Two output chains of three diffusers, each ending in the dry/wet mix.
    const std::unique_ptr<Diffuser>* const chains[2] = {leftChain, rightChain};
    const float* const dryRows[2] = {keepDry ? dryL : inL, keepDry ? dryR : inR};
    float* const out[2] = {outL, outR};
    for (int side = 0; side < 2; ++side) {
        AllpassRing chain[3];
        for (int i = 0; i < 3; ++i)
            chain[i] = chains[side][i]->Head();
        s.chain(chain, sum, tuned.dryGain, dryRows[side], tuned.wetGain, out[side], n);
        for (int i = 0; i < 3; ++i)
            chains[side][i]->Resume(chain[i]);
    }
}

} // namespace corvalen
