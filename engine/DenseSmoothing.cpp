// The dense voice's glide in the smooth mode: frame by frame, and only while
// one runs. A glide goes from what the voice ran with to the tuning in force
// over the engine's smoothing: each line whose length changed is read at
// both lengths, each read with its own gain, and the two crossfaded inside
// the feedback loop, so no step ever enters it; a modulated line reads both
// ways through an interpolating allpass of its own while its phasor runs on;
// each diffusion delay that changed is read at both lengths and crossfaded;
// every gain and coefficient moves in a straight line, the shelf's among
// them; the dampers and shelves run on the reads before any gain, as in the
// block path, so their states suit both ends. A change made during a glide
// waits for its end and then gets a glide of its own. With no glide under
// way the block path runs, with the exact mode's bits, and its mixes
// (engine/DenseParts.h) are the ones used here.

#include "engine/DenseParts.h"
#include "engine/DenseVoice.h"
#include "engine/FrameMath.h"

#include <algorithm>

namespace corvalen {

using namespace dense;

namespace {

// A line read as the glide has it, before its gain of the moment: at one
// length, or at two, each read weighed by its own gain.
inline float Reading(float readA, float gainA, float readB, float gainB, bool sameLength, float weight, float gain)
{
    if (sameLength)
        return readA;
    // Each gain over the mean first: gains as small as 10^-37 keep their
    // ratio where their products with a read would flush to zero.
    return gain > 0.0f ? (1.0f - weight) * (gainA / gain) * readA + weight * (gainB / gain) * readB : 0.0f;
}


inline std::int32_t Next(std::int32_t slot, std::int32_t size) { return slot + 1 == size ? 0 : slot + 1; }

} // namespace

DenseVoice::Running DenseVoice::Now() const
{
    Running r{inputCoefficient, dampingCoefficient, earlyGain, tailGain, modulated, shelved, {}, {}, {}, {}, {}, {}};
    for (int i = 0; i < kLines; ++i) {
        r.gains[i] = gains[i];
        r.shelves[i] = shelves[i];
        r.lengths[i] = lines[i].length;
    }
    for (int q = 0; q < kModulatedLines; ++q) {
        r.modulatedLengths[q] = modulator.length[q];
        r.depths[q] = modulator.depth[q];
    }
    for (int k = 0; k < kSteps; ++k)
        for (int j = 0; j < kChannels; ++j)
            r.delays[k][j] = steps[k].delay[j];
    return r;
}

void DenseVoice::BeginGlide(const DenseTuning& next, std::int32_t frames)
{
    glide.from = Now();
    Retune(next);
    // A tuning the voice runs no differently with needs no glide.
    if (Now() == glide.from)
        return;
    glide.frames = frames;
    glide.done = 0;
    // The new reads' allpasses start where the old ones stand; they come
    // in from silence, so what little they differ by fades in with them.
    std::copy_n(modulator.allpass, kModulatedLines, glide.allpass);
}

void DenseVoice::EndGlide()
{
    for (int q = 0; q < kModulatedLines; ++q)
        if (glide.from.modulatedLengths[q] != modulator.length[q] || glide.from.depths[q] != modulator.depth[q])
            modulator.allpass[q] = glide.allpass[q];
    const std::int32_t frames = glide.frames;
    glide.frames = glide.done = 0;
    if (glide.waits) {
        glide.waits = false;
        const DenseTuning waiting = glide.waiting;
        Tune(waiting, played ? frames : 0);
    }
}

std::int32_t DenseVoice::GlideFrames(const float* feed, float* wetL, float* wetR, std::int32_t count)
{
    const std::int32_t n = std::min(count, glide.frames - glide.done);
    for (std::int32_t t = 0; t < n; ++t) {
        ++glide.done;
        const float weight = static_cast<float>(glide.done) / static_cast<float>(glide.frames);
        GlideFrame(feed[t], weight, &wetL[t], &wetR[t]);
    }
    if (glide.done == glide.frames)
        EndGlide();
    return n;
}

// One frame of the block path's Stretch on the way from `glide.from` to the
// tuning in force, `weight` of the way there.
void DenseVoice::GlideFrame(float feed, float weight, float* wetL, float* wetR)
{
    const Running& a = glide.from;
    const float w = weight;

    const float input = Mix(a.inputCoefficient, inputCoefficient, w);
    inputState = input * inputState + (1.0f - input) * feed;
    const float blocked = inputState - blockerIn + blockerPole * blockerOut;
    blockerIn = inputState;
    blockerOut = blocked;

    // The diffusion's steps: each channel into its delay and out again, then
    // the Hadamard mix and its shares of the early sound.
    float ch[kChannels];
    std::fill_n(ch, kChannels, blocked);
    float early[2] = {0.0f, 0.0f}, onset[2] = {0.0f, 0.0f};
    for (int k = 0; k < kSteps; ++k) {
        Step& step = steps[k];
        for (int j = 0; j < kChannels; ++j) {
            float* const ring = step.buffer[j];
            const std::int32_t size = step.size[j], head = step.head[j];
            ring[head] = ch[j];
            const std::int32_t from = a.delays[k][j], to = step.delay[j];
            const float read = Behind(ring, size, head, from);
            ch[j] = from == to ? read : Mix(read, Behind(ring, size, head, to), w);
            step.head[j] = Next(head, size);
        }
        Hadamard<kChannels>(ch);
        float sides[2] = {0.0f, 0.0f};
        for (int j = 0; j < kChannels; ++j) {
            ch[j] = ch[j] * kEighthRoot;
            for (int side = 0; side < 2; ++side)
                sides[side] = kEarlySigns[side][k][j] > 0 ? sides[side] + ch[j] : sides[side] - ch[j];
        }
        for (int side = 0; side < 2; ++side) {
            if (k == kSteps - 1)
                onset[side] = sides[side];
            early[side] = early[side] + kStepWeights[k] * sides[side];
        }
    }

    // The lines' reads; the modulated ones through their allpasses, while
    // either end of the glide moves them.
    float v[kLines];
    const bool moving = a.modulated || modulated;
    for (int i = 0; i < (moving ? kFirstModulated : kLines); ++i) {
        const Line& line = lines[i];
        v[i] = Reading(line.At(a.lengths[i]), a.gains[i], line.At(line.length), gains[i], a.lengths[i] == line.length, w,
                       Mix(a.gains[i], gains[i], w));
    }
    if (moving) {
        Modulator& m = modulator;
        const int place = sinceRenormal % kPhasorGroup;
        for (int q = 0; q < kModulatedLines; ++q) {
            const Line& line = lines[kFirstModulated + q];
            const auto interpolated = [&](float length, float depth, float& last) {
                const float shifted = FrameDelay(ReadBase(length, depth), ReadHalfDepth(depth), m.c[q], m.s[q],
                                                 m.groupCos[q], m.groupSin[q], place);
                const std::int32_t whole = static_cast<std::int32_t>(shifted);
                const float eta = AllpassCoefficient(shifted - static_cast<float>(whole));
                last = AllpassRead(eta, line.At(whole), line.At(whole + 1), last);
                return last;
            };
            const int i = kFirstModulated + q;
            const bool same = a.modulatedLengths[q] == m.length[q] && a.depths[q] == m.depth[q];
            const float from = interpolated(a.modulatedLengths[q], a.depths[q], m.allpass[q]);
            const float to = same ? from : interpolated(m.length[q], m.depth[q], glide.allpass[q]);
            v[i] = Reading(from, a.gains[i], to, gains[i], same, w, Mix(a.gains[i], gains[i], w));
        }
        bool renormal;
        if (EndsPhasorGroup(sinceRenormal, renormal))
            for (int q = 0; q < kModulatedLines; ++q)
                TurnPhasor(m.c[q], m.s[q], m.groupCos[q], m.groupSin[q], renormal);
    }

    // Absorption, the sides' mixes, the feedback matrix and the way back
    // into the lines, as Absorb and Inject have them, with the gains of the
    // moment.
    const float c = Mix(a.dampingCoefficient, dampingCoefficient, w), share = 1.0f - c;
    const float p = bassPole, bassShare = 1.0f - bassPole;
    for (int i = 0; i < kLines; ++i) {
        damperStates[i] = c * damperStates[i] + share * v[i];
        v[i] = Mix(a.gains[i], gains[i], w) * damperStates[i];
        if (a.shelved || shelved) {
            bassStates[0][i] = p * bassStates[0][i] + bassShare * damperStates[i];
            bassStates[1][i] = p * bassStates[1][i] + bassShare * bassStates[0][i];
            v[i] += Mix(a.shelves[i], shelves[i], w) * bassStates[1][i];
        }
    }
    float sides[4];
    for (int l = 0; l < 4; ++l) {
        sides[l] = kSideSigns[l] * v[l];
        for (int q = 1; q < 4; ++q)
            sides[l] += kSideSigns[4 * q + l] * v[4 * q + l];
    }
    Hadamard<kLines>(v);
    const float earlyNow = Mix(a.earlyGain, earlyGain, w), tailNow = Mix(a.tailGain, tailGain, w);
    *wetL = earlyNow * early[0] + tailNow * ((sides[0] + sides[2]) + kOnsetShare * onset[0]);
    *wetR = earlyNow * early[1] + tailNow * ((sides[1] + sides[3]) + kOnsetShare * onset[1]);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        line.buffer[line.head] = 0.25f * v[i] + kInjectSigns[i] * ch[i % kChannels];
        line.head = Next(line.head, line.size);
    }
}

} // namespace corvalen
