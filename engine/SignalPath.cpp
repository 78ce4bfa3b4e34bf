#include "Corvalen.h"

#include "FpMode.h"
#include "Stages.h"

#include <cmath>

namespace corvalen {
namespace {

constexpr float kInputLimit = 100000.0f;

// Non-finite, subnormal and absurdly loud feeds become silence before
// they can reach any memory of the reverb. Subnormals are told by their
// bits: under EngineFpMode a comparison would take them for zeros.
inline float GuardInput(float x)
{
    const std::uint32_t bits = FloatBits(x);
    const std::uint32_t exponent = bits & kExponentMask;
    if (exponent == kExponentMask || (exponent == 0 && (bits & kMagnitudeMask) != 0) || std::fabs(x) > kInputLimit)
        return 0.0f;
    return x;
}

// Whether n frames from a and from b share any memory.
inline bool Overlap(const float* a, const float* b, std::int32_t n)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = static_cast<std::uintptr_t>(n) * sizeof(float);
    return x < y + bytes && y < x + bytes;
}

// The slot that Read(distance) would look at now.
inline std::int32_t ReadSlot(const DelayLine& line, std::int32_t distance)
{
    const std::int32_t slot = line.index - distance;
    return slot < 0 ? slot + line.size : slot;
}

} // namespace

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

void Corvalen::FdnMatrix(const float in[4], float out[4]) const
{
    const float a = in[0], b = in[1], c = in[2], d = in[3];
    out[0] = 0.5f * (a + b - c - d);
    out[1] = 0.5f * (a - b - c + d);
    out[2] = 0.5f * (-a + b - c + d);
    out[3] = 0.5f * (a + b + c + d);
}

void Corvalen::Do(float input, float* yl, float* yr)
{
    const EngineFpMode mode;
    Step(input, yl, yr);
}

void Corvalen::Step(float input, float* yl, float* yr)
{
    const float x = GuardInput(input);
    float z = inputDamper->Process(x);
    z = leftDiffusers[0]->Process(z);

    for (int i = 0; i < 4; ++i)
        tapOut[i] = tapGains[i] * tapDelay->Read(tapLengths[i]);
    tapDelay->Write(z);

    for (int i = 0; i < 4; ++i)
        fdnOut[i] = fdnDampers[i]->Process(fdnGains[i] * fdnDelays[i]->Read(fdnLengths[i]));

    float sum = 0.0f;
    sum += tailGain * fdnOut[0] + earlyGain * tapOut[0];
    sum -= tailGain * fdnOut[1] + earlyGain * tapOut[1];
    sum += tailGain * fdnOut[2] + earlyGain * tapOut[2];
    sum -= tailGain * fdnOut[3] + earlyGain * tapOut[3];
    sum += earlyGain * x;

    FdnMatrix(fdnOut, fdnMixed);
    for (int i = 0; i < 4; ++i)
        fdnDelays[i]->Write(fdnMixed[i] + tapOut[i]);

    *yl = leftDiffusers[3]->Process(leftDiffusers[2]->Process(leftDiffusers[1]->Process(sum)));
    *yr = rightDiffusers[3]->Process(rightDiffusers[2]->Process(rightDiffusers[1]->Process(sum)));
}

// Frames go through in stretches. Within one, every stage but the dampers
// runs over all its frames before the next stage starts. That is exact
// because each element only depends on its own past: a feedback line is
// read at least `n` frames back, so a stretch of n frames reads nothing it
// writes; a diffuser visits each slot once per piece; the tap line is
// written before its short taps are read. Parameters are read afresh per
// stretch, so a change between blocks takes effect at its first frame.
void Corvalen::PerformDSPLoop(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    const EngineFpMode mode;
    for (std::int32_t k = 0; k < count;) {
        std::int32_t n = count - k < kStretch ? count - k : kStretch;
        // The stretch works with the line lengths read here, even if the
        // tuning stores others meanwhile.
        const std::int32_t lengths[4] = {fdnLengths[0], fdnLengths[1], fdnLengths[2], fdnLengths[3]};
        std::int32_t shortest = lengths[0];
        for (int i = 1; i < 4; ++i)
            shortest = lengths[i] < shortest ? lengths[i] : shortest;
        if (stages == nullptr || shortest < 1) {
            for (std::int32_t end = k + n; k < end; ++k) {
                const float left = inL[k];
                const float right = inR[k];
                float yl, yr;
                Step(left + 0.5f * right, &yl, &yr);
                outL[k] = dryGain * left + wetGain * yl;
                outR[k] = dryGain * right + wetGain * yr;
            }
            continue;
        }
        if (n > shortest)
            n = shortest;
        // Whole vectors where the block goes on, so that no stretch but the
        // last ends in a scalar tail.
        if (n < count - k && n > 8)
            n &= ~7;
        ProcessStretch(inL + k, inR + k, outL + k, outR + k, n, lengths);
        k += n;
    }
}

void Corvalen::ProcessStretch(const float* inL, const float* inR, float* outL, float* outR, std::int32_t n,
                              const std::int32_t lengths[4])
{
    const Stages& s = *stages;
    alignas(32) float dryL[kStretch], dryR[kStretch];
    alignas(32) float x[kStretch], z[kStretch], sum[kStretch];
    alignas(32) float lateRows[4][kStretch], earlyRows[4][kStretch];
    float* const late[4] = {lateRows[0], lateRows[1], lateRows[2], lateRows[3]};
    DelayLine& taps = *tapDelay;

    // The tuning may store any of these from another thread meanwhile; the
    // stretch works from one reading of each, taken here.
    const float inputCoefficient = inputDamper->coefficient;
    const float tail = tailGain, early = earlyGain, dry = dryGain, wet = wetGain;
    std::int32_t tapLengthsNow[4];
    float tapGainsNow[4], gains[4], damping[4];
    for (int i = 0; i < 4; ++i) {
        tapLengthsNow[i] = tapLengths[i];
        tapGainsNow[i] = tapGains[i];
        gains[i] = fdnGains[i];
        damping[i] = fdnDampers[i]->coefficient;
    }

    // Guarded mono feed and the input damper's share of it. The output
    // chains read the dry inputs last, frame by frame just before they
    // write that frame, the left chain first. Only an output that would
    // overwrite an input before then makes the dry inputs go aside first:
    // the left output over the right input, or an output over another
    // part of its own input.
    const bool keepDry = Overlap(outL, inR, n) || (outL != inL && Overlap(outL, inL, n)) ||
                         (outR != inR && Overlap(outR, inR, n));
    s.feed(inL, inR, n, 1.0f - inputCoefficient, keepDry ? dryL : nullptr, dryR, x, z);

    // The mix reads the taps, after the stretch is in the tap line: short
    // taps reach into the stretch itself. A tap so long that the stretch
    // overwrites its slots first (the line can be just as long as the
    // longest tap, at very high rates) is read now into a row, and the mix
    // reads that row with a gain of 1, which changes no bit.
    const float* tapLines[4];
    std::int32_t tapSizes[4], tapSlots[4];
    float tapGainsInMix[4];
    for (int i = 0; i < 4; ++i) {
        const std::int32_t slot = ReadSlot(taps, tapLengthsNow[i]);
        if (tapLengthsNow[i] >= n && taps.size - tapLengthsNow[i] < n) {
            s.read(taps.buffer.get(), taps.size, slot, tapGainsNow[i], earlyRows[i], n);
            tapLines[i] = earlyRows[i];
            tapSizes[i] = kStretch;
            tapSlots[i] = 0;
            tapGainsInMix[i] = 1.0f;
        } else {
            tapLines[i] = taps.buffer.get();
            tapSizes[i] = taps.size;
            tapSlots[i] = slot;
            tapGainsInMix[i] = tapGainsNow[i];
        }
    }
    const std::int32_t lastTapSlots[4] = {tapSlots[0], tapSlots[1], tapSlots[2], tapSlots[3]};

    // The five one-pole dampers, the only truly serial stage; the feedback
    // lines are read here, at least n frames back, before this stretch
    // writes them.
    const float* lines[4];
    std::int32_t sizes[4], slots[4];
    float shares[4], states[4];
    for (int i = 0; i < 4; ++i) {
        const DelayLine& line = *fdnDelays[i];
        lines[i] = line.buffer.get();
        sizes[i] = line.size;
        slots[i] = ReadSlot(line, lengths[i]);
        shares[i] = 1.0f - damping[i];
        states[i] = fdnDampers[i]->state;
    }
    s.dampers(lines, sizes, slots, gains, shares, damping, states, late, z, inputCoefficient,
              &inputDamper->state, n);
    for (int i = 0; i < 4; ++i)
        fdnDampers[i]->state = states[i];

    // Input diffuser into the tap line.
    Diffuser& input = *leftDiffusers[0];
    s.diffuseToLine(input.buffer.get(), input.size, &input.index, input.coefficient, z, taps.buffer.get(), taps.size,
                    &taps.index, n);

    // The scratch values hold the last frame's, as after Do.
    for (int i = 0; i < 4; ++i) {
        fdnOut[i] = late[i][n - 1];
        const std::int32_t last = lastTapSlots[i] + n - 1;
        tapOut[i] = tapGainsInMix[i] * tapLines[i][last < tapSizes[i] ? last : last - tapSizes[i]];
    }
    FdnMatrix(fdnOut, fdnMixed);

    // Signed sum of early and late; the matrix mix plus each line's tap
    // goes back into the feedback lines.
    float* writeLines[4];
    for (int i = 0; i < 4; ++i) {
        writeLines[i] = fdnDelays[i]->buffer.get();
        slots[i] = fdnDelays[i]->index;
    }
    s.mixLate(late, tapLines, tapSizes, tapSlots, tapGainsInMix, x, tail, early, sum, writeLines, sizes, slots, n);
    for (int i = 0; i < 4; ++i)
        fdnDelays[i]->index = slots[i];

    // Two output chains of three diffusers, each ending in the dry/wet mix.
    const std::unique_ptr<Diffuser>* const chains[2] = {leftDiffusers, rightDiffusers};
    const float* const dryRows[2] = {keepDry ? dryL : inL, keepDry ? dryR : inR};
    float* const out[2] = {outL, outR};
    for (int side = 0; side < 2; ++side) {
        Diffuser& d1 = *chains[side][1];
        Diffuser& d2 = *chains[side][2];
        Diffuser& d3 = *chains[side][3];
        float* const buffers[3] = {d1.buffer.get(), d2.buffer.get(), d3.buffer.get()};
        const std::int32_t sizes[3] = {d1.size, d2.size, d3.size};
        std::int32_t slots[3] = {d1.index, d2.index, d3.index};
        const float coefficients[3] = {d1.coefficient, d2.coefficient, d3.coefficient};
        s.chain(buffers, sizes, slots, coefficients, sum, dry, dryRows[side], wet, out[side], n);
        d1.index = slots[0];
        d2.index = slots[1];
        d3.index = slots[2];
    }
}

} // namespace corvalen
