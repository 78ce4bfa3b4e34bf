#include "engine/DenseVoice.h"

#include "engine/DenseParts.h"
#include "engine/FpMode.h"
#include "engine/Parameters.h"
#include "engine/PortableMath.h"
#include "engine/SanitizeSample.h"
#include "engine/Ring.h"
#include "engine/Stages.h"
#include "engine/TuningMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvalen {

using namespace dense;

namespace {

// The damping and input coefficients mean per sample what they mean to the
// design's dampers at this rate; elsewhere they are raised to the ratio of
// rates, which keeps the lowpass's corner in hertz.
constexpr double kReferenceRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kE = 2.718281828459045;
// Where the lows' own decay takes over, and below what the DC blocker cuts.
constexpr double kBassCrossoverHz = 400.0;
constexpr double kBlockerHz = 5.0;

// The lines as fractions of the design's longest line, spread about the
// mean of the design's four (0.789), so that the damping, once per pass,
// takes the same share per second.
constexpr double kDenseLines[DenseVoice::kLines] = {0.2,   0.279, 0.356, 0.433, 0.511, 0.588, 0.667, 0.745,
                                                     0.823, 0.902, 0.979, 1.057, 1.136, 1.213, 1.291, 1.38};
// The diffusion's steps: the last as long as this many shortest lines, so
// that the network's first returns meet a diffusion still dense; the first
// a sixteenth of that, and no longer than 1.5 ms, so that a large room's
// diffusion is as dense in its first 20 ms as a small one's; those between
// in a geometric row, each a little over twice the one before.
constexpr double kLastStepRatio = 1.135;
constexpr double kFirstStepSeconds = 0.0015;
// Where in its share of a step each channel's delay falls (a fixed draw).
constexpr double kChannelOffsets[DenseVoice::kSteps][DenseVoice::kChannels] = {
    {0.31, 0.74, 0.12, 0.58, 0.93, 0.27, 0.66, 0.45},
    {0.52, 0.18, 0.87, 0.36, 0.07, 0.71, 0.29, 0.95},
    {0.84, 0.43, 0.21, 0.97, 0.62, 0.09, 0.55, 0.33},
    {0.15, 0.68, 0.91, 0.04, 0.39, 0.82, 0.23, 0.61},
    {0.77, 0.02, 0.48, 0.25, 0.86, 0.57, 0.94, 0.11},
};
// The modulation of the four longest lines: each one's own rate (hertz),
// and a depth at 100 % of 0.6 ms, slow and shallow enough that a held tone
// keeps its pitch; their phasors start a quarter of a turn apart, so that
// the lines never move together.
constexpr double kModulationRates[DenseVoice::kModulatedLines] = {0.631, 0.673, 0.719, 0.757};
constexpr double kModulationDepthSeconds = 0.0006;
constexpr float kStartPhases[2][DenseVoice::kModulatedLines] = {{1, 0, -1, 0}, {0, 1, 0, -1}};
// Slots past the end of each diffusion ring: what the stages read or
// write beyond it in a stretch.
constexpr std::int32_t kRingSlack = std::max(DenseVoice::kStretchFrames, kMirrorSlots);
// Samples every line keeps beyond its longest read.
constexpr std::int32_t kLineHeadroom = 8;

std::int32_t Samples(double seconds, std::int32_t sampleRate)
{
    return std::max<std::int32_t>(1, RoundHalfEven(seconds * sampleRate));
}

double StepSeconds(double shortestLine, int step)
{
    const double last = shortestLine * kLastStepRatio;
    const double first = std::min(last / 16.0, kFirstStepSeconds);
    return first * Pow(last / first, step / static_cast<double>(DenseVoice::kSteps - 1));
}

// The longest of the design's lines for a room, in seconds.
double LongestLineSeconds(float roomSize) { return static_cast<double>(roomSize) * kSpeedFactor; }


// A first-order lowpass pole for a corner in hertz, as the matched z-transform
// places it.
float PoleFor(double hertz, std::int32_t sampleRate)
{
    return static_cast<float>(Pow(kE, -kTwoPi * hertz / sampleRate));
}

// GCC's and clang's vectors, on every target the project builds (SSE2,
// NEON). Four frames in a vector: the operations are those of four single frames,
// lane by lane, so the bits are too.
using Lanes = float __attribute__((vector_size(16)));
#if defined(__clang__)
#define CORVALEN_SHUFFLE(a, b, i, j, k, l) __builtin_shufflevector(a, b, i, j, k, l)
#else
using LaneIndices = int __attribute__((vector_size(16)));
#define CORVALEN_SHUFFLE(a, b, i, j, k, l) __builtin_shuffle(a, b, LaneIndices{i, j, k, l})
#endif

// Four vectors of four turned in place, rows to columns: lane j of vector
// i goes to lane i of vector j.
inline void Turn(Lanes r[4])
{
    const Lanes t0 = CORVALEN_SHUFFLE(r[0], r[1], 0, 4, 1, 5), t1 = CORVALEN_SHUFFLE(r[0], r[1], 2, 6, 3, 7);
    const Lanes t2 = CORVALEN_SHUFFLE(r[2], r[3], 0, 4, 1, 5), t3 = CORVALEN_SHUFFLE(r[2], r[3], 2, 6, 3, 7);
    r[0] = CORVALEN_SHUFFLE(t0, t2, 0, 1, 4, 5);
    r[1] = CORVALEN_SHUFFLE(t0, t2, 2, 3, 6, 7);
    r[2] = CORVALEN_SHUFFLE(t1, t3, 0, 1, 4, 5);
    r[3] = CORVALEN_SHUFFLE(t1, t3, 2, 3, 6, 7);
}

// Whether every lane of a comparison's result is set.
template <typename Mask> bool AllSet(Mask m)
{
    using Halves = long long __attribute__((vector_size(16)));
    Halves h;
    static_assert(sizeof h == sizeof m);
    std::memcpy(&h, &m, sizeof h);
    return (h[0] & h[1]) == -1;
}

template <typename T> T Load(const float* at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T> void Store(float* at, T v) { std::memcpy(at, &v, sizeof v); }

// The mix of one diffusion step at frame t (T float) or four frames from t.
// The step's signs are constants of the instance, so each frame's sums are
// plain additions and subtractions. The last step's unweighted sides are
// also the tail's onset.
template <int K, typename T>
void MixFrames(float (*ch)[DenseVoice::kStretchFrames], float* earlyL, float* earlyR, float* onsetL, float* onsetR,
               std::int32_t t)
{
    T v[DenseVoice::kChannels];
    for (int j = 0; j < DenseVoice::kChannels; ++j)
        v[j] = Load<T>(&ch[j][t]);
    Hadamard<DenseVoice::kChannels>(v);
    T l{}, r{};
    for (int j = 0; j < DenseVoice::kChannels; ++j) {
        v[j] = v[j] * kEighthRoot;
        Store(&ch[j][t], v[j]);
        l = kEarlySigns[0][K][j] > 0 ? l + v[j] : l - v[j];
        r = kEarlySigns[1][K][j] > 0 ? r + v[j] : r - v[j];
    }
    if constexpr (K == DenseVoice::kSteps - 1) {
        Store(&onsetL[t], l);
        Store(&onsetR[t], r);
    }
    Store(&earlyL[t], Load<T>(&earlyL[t]) + kStepWeights[K] * l);
    Store(&earlyR[t], Load<T>(&earlyR[t]) + kStepWeights[K] * r);
}

template <int K>
void MixStep(float (*ch)[DenseVoice::kStretchFrames], float* earlyL, float* earlyR, float* onsetL, float* onsetR,
             std::int32_t n)
{
    std::int32_t t = 0;
    for (; t + 4 <= n; t += 4)
        MixFrames<K, Lanes>(ch, earlyL, earlyR, onsetL, onsetR, t);
    for (; t < n; ++t)
        MixFrames<K, float>(ch, earlyL, earlyR, onsetL, onsetR, t);
}

} // namespace

namespace {

// n frames of a ring from slot `from` into a row, or from a row into the
// ring, in the one or two pieces the ring's end cuts them into.
void FromRing(const float* ring, std::int32_t size, std::int32_t from, float* row, std::int32_t n)
{
    const std::int32_t first = std::min(n, size - from);
    std::copy_n(ring + from, first, row);
    std::copy_n(ring, n - first, row + first);
}

void IntoRing(float* ring, std::int32_t size, std::int32_t at, const float* row, std::int32_t n)
{
    const std::int32_t first = std::min(n, size - at);
    std::copy_n(row, first, ring + at);
    std::copy_n(row + first, n - first, ring);
}

std::int32_t Wrapped(std::int32_t slot, std::int32_t size)
{
    return slot < 0 ? slot + size : slot >= size ? slot - size : slot;
}

// A stretch into a ring at its head, and the same stretch read `delay`
// back, which may reach into what was just written.
void Pass(float* ring, std::int32_t size, std::int32_t& head, std::int32_t delay, float* row, std::int32_t n)
{
    IntoRing(ring, size, head, row, n);
    FromRing(ring, size, Wrapped(head - delay, size), row, n);
    head = Wrapped(head + n, size);
}

} // namespace

DenseVoice::DenseVoice(std::int32_t sampleRate, float maxRoomSize) : sampleRate(sampleRate)
{
    const double longest = LongestLineSeconds(maxRoomSize);
    const std::int32_t depth = Samples(kModulationDepthSeconds, sampleRate);
    lines = std::make_unique<Line[]>(kLines);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        line.size = Samples(longest * kDenseLines[i], sampleRate) + depth + kLineHeadroom;
        line.buffer = std::make_unique<float[]>(line.size);
    }
    for (int q = 0; q < kModulatedLines; ++q) {
        // Each phasor steps by its rate; a group's turn is its steps taken
        // in double precision from the step's own series, the same
        // everywhere.
        const double w = kTwoPi * kModulationRates[q] / sampleRate;
        const double stepCos = 1.0 - w * w / 2.0 + w * w * w * w / 24.0, stepSin = w - w * w * w / 6.0;
        double c = 1.0, s = 0.0;
        for (int k = 0; k < kPhasorGroup; ++k) {
            const double nextC = c * stepCos - s * stepSin;
            s = s * stepCos + c * stepSin;
            c = nextC;
        }
        modulator.groupCos[q] = static_cast<float>(c);
        modulator.groupSin[q] = static_cast<float>(s);
    }
    steps = std::make_unique<Step[]>(kSteps);
    const double shortest = longest * kDenseLines[0];
    const auto ringSize = [&](int k) { return Samples(StepSeconds(shortest, k), sampleRate) + kStretch + 1; };
    stepSlots = 0;
    for (int k = 0; k < kSteps; ++k)
        stepSlots += (k == 0 ? 1 : kChannels) * (ringSize(k) + kRingSlack);
    stepStorage = std::make_unique<float[]>(static_cast<std::size_t>(stepSlots));
    float* next = stepStorage.get();
    for (int k = 0; k < kSteps; ++k)
        for (int j = 0; j < kChannels; ++j) {
            Step& step = steps[k];
            step.size[j] = ringSize(k);
            step.buffer[j] = next;
            if (k > 0 || j == kChannels - 1)
                next += step.size[j] + kRingSlack;
        }
    Tune(tuning);
    Flush();
}

DenseVoice::~DenseVoice() = default;

void DenseVoice::Tune(const DenseTuning& next, std::int32_t glideFrames)
{
    if (Gliding()) {
        glide.waits = true;
        glide.waiting = next;
    } else if (glideFrames > 0 && played) {
        BeginGlide(next, glideFrames);
    } else {
        Retune(next);
    }
}

void DenseVoice::Retune(const DenseTuning& next)
{
    const TuningFpMode mode;
    tuning = next;
    const double rates = kReferenceRate / sampleRate;
    const auto perRate = [rates](float coefficient) {
        const float c = std::clamp(coefficient, 0.0f, 1.0f);
        return c <= 0.0f ? 0.0f : c >= 1.0f ? 1.0f : static_cast<float>(Pow(c, rates));
    };
    inputCoefficient = perRate(next.inputCoefficient);
    dampingCoefficient = perRate(next.damping);
    bassPole = PoleFor(kBassCrossoverHz, sampleRate);
    blockerPole = PoleFor(kBlockerHz, sampleRate);
    // The sides each take an orthonormal mix: of the channels, with signs
    // orthogonal to the other side's, and of half the lines.
    earlyGain = next.earlyGain * kEighthRoot;
    tailGain = next.tailGain * kEighthRoot;

    const double longest = LongestLineSeconds(std::clamp(next.roomSize, 1.0f, kMaxRoomSize));
    const double time = std::max(0.01, static_cast<double>(next.reverbTime));
    const double bassTime = time * std::clamp(static_cast<double>(next.bassDecay), 0.25, 4.0);
    modulated = next.modulation > 0.0f;
    // The shelf's lowpass has not run while the lows kept the mids' decay.
    if (!shelved && next.bassDecay != 1.0f)
        std::fill_n(&bassStates[0][0], 2 * kLines, 0.0f);
    shelved = next.bassDecay != 1.0f;
    const float depth = static_cast<float>(std::clamp(static_cast<double>(next.modulation), 0.0, 1.0) *
                                           kModulationDepthSeconds * sampleRate);
    longestStretch = kStretch;
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        line.length = std::min(Samples(longest * kDenseLines[i], sampleRate), line.size - kLineHeadroom);
        const double seconds = static_cast<double>(line.length) / sampleRate;
        const double gain = Pow(kSixtyDecibelsDown, seconds / time);
        gains[i] = static_cast<float>(gain);
        // What the lows' gain adds to the line's: a difference, never a
        // ratio, so that the states, which hold the reads before any gain,
        // suit every tuning a jump may bring.
        shelves[i] = static_cast<float>(Pow(kSixtyDecibelsDown, seconds / bassTime) - gain);
        float lineDepth = 0.0f;
        if (i >= kFirstModulated) {
            lineDepth = std::min(depth, static_cast<float>(line.length - 2));
            const int q = i - kFirstModulated;
            modulator.depth[q] = lineDepth;
            modulator.length[q] = static_cast<float>(line.length);
            modulator.base[q] = ReadBase(modulator.length[q], lineDepth);
            modulator.half[q] = ReadHalfDepth(lineDepth);
        }
        // A stretch reads nothing it writes: every read lies further back
        // than the stretch is long.
        const std::int32_t nearest = line.length - static_cast<std::int32_t>(std::ceil(lineDepth)) - 3;
        longestStretch = std::clamp(nearest, std::int32_t{1}, longestStretch);
    }
    const double shortest = longest * kDenseLines[0];
    for (int k = 0; k < kSteps; ++k) {
        Step& step = steps[k];
        const double share = StepSeconds(shortest, k) / kChannels;
        for (int j = 0; j < kChannels; ++j)
            step.delay[j] = std::min(Samples(share * (j + kChannelOffsets[k][j]), sampleRate),
                                     step.size[j] - kStretch - 1);
    }
}

void DenseVoice::Flush()
{
    played = false;
    if (Gliding())
        EndGlide();
    inputState = blockerIn = blockerOut = 0.0f;
    sinceRenormal = 0;
    std::fill_n(damperStates, kLines, 0.0f);
    std::fill_n(&bassStates[0][0], 2 * kLines, 0.0f);
    std::copy_n(kStartPhases[0], kModulatedLines, modulator.c);
    std::copy_n(kStartPhases[1], kModulatedLines, modulator.s);
    std::fill_n(modulator.allpass, kModulatedLines, 0.0f);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        std::fill_n(line.buffer.get(), line.size, 0.0f);
    }
    std::fill_n(stepStorage.get(), stepSlots, 0.0f);
}

void DenseVoice::Process(const float* feed, float* wetL, float* wetR, std::int32_t count, const Stages* stages)
{
    played = played || count > 0;
    for (std::int32_t k = 0; k < count;) {
        if (Gliding()) {
            k += GlideFrames(feed + k, wetL + k, wetR + k, count - k);
            continue;
        }
        const std::int32_t n = std::min(count - k, longestStretch);
        Stretch(feed + k, wetL + k, wetR + k, n, stages);
        k += n;
    }
}

// Every stage over the whole stretch before the next: the diffusion has no
// feedback, and the lines are read further back than the stretch is long.
// Each frame's arithmetic is the same whatever the stretch, so any block
// size gives the same bits.
void DenseVoice::Stretch(const float* feed, float* wetL, float* wetR, std::int32_t n, const Stages* stages)
{
    alignas(16) float ch[kChannels][kStretch];
    alignas(16) float earlyL[kStretch], earlyR[kStretch], onsetL[kStretch], onsetR[kStretch];
    float* early[2] = {earlyL, earlyR};
    float* onset[2] = {onsetL, onsetR};
    alignas(16) float late[kStretch][kLines];

    if (stages)
        DiffuseInPlace(feed, ch, early, onset, n, *stages);
    else
        DiffuseThroughRows(feed, ch, early, onset, n);

    if (modulated)
        ReadModulated(late, n);
    if (stages)
        LinesStaged(ch, early, onset, late, wetL, wetR, n, stages);
    else
        LinesByFrames(ch, earlyL, earlyR, onsetL, onsetR, late, wetL, wetR, n);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        line.head = Wrapped(line.head + n, line.size);
    }
}

// The sixteen lines through the block path's stage, read and written in
// place at their rings.
void DenseVoice::LinesStaged(const float (*ch)[kStretch], float* const early[2], float* const onset[2],
                             const float (*late)[kLines], float* wetL, float* wetR, std::int32_t n,
                             const Stages* stages)
{
    DenseLines run{};
    for (int i = 0; i < kLines; ++i) {
        const Line& line = lines[i];
        run.rings[i] = line.buffer.get();
        run.sizes[i] = line.size;
        run.reads[i] = Wrapped(line.head - line.length, line.size);
        run.heads[i] = line.head;
    }
    run.late = late;
    run.modulated = modulated;
    run.shelved = shelved;
    run.gains = gains;
    run.shelves = shelves;
    run.damping = dampingCoefficient;
    run.bassPole = bassPole;
    run.damperStates = damperStates;
    run.bassStates = bassStates;
    static_assert(DenseLines::kChannelRow == kStretch);
    run.channels = ch[0];
    for (int side = 0; side < 2; ++side) {
        run.early[side] = early[side];
        run.onset[side] = onset[side];
    }
    run.earlyGain = earlyGain;
    run.tailGain = tailGain;
    run.onsetShare = kOnsetShare;
    run.wet[0] = wetL;
    run.wet[1] = wetR;
    stages->denseLines(run, n);
}

// The sixteen lines in the voice's own code, where there are no stages:
// every line's stretch turned into frames, each frame through them, and
// turned back into the rings.
void DenseVoice::LinesByFrames(const float (*ch)[kStretch], const float* earlyL, const float* earlyR,
                               const float* onsetL, const float* onsetR, float (*late)[kLines], float* wetL,
                               float* wetR, std::int32_t n)
{
    static_assert(kFirstModulated % 4 == 0);
    for (int i = 0; i < (modulated ? kFirstModulated : kLines); i += 4)
        LineColumns<false>(i, late, n);
    // Absorption, the sides' mixes and the feedback matrix, and the way
    // back into the lines.
    for (std::int32_t t = 0; t < n; ++t) {
        float* const v = late[t];
        float sides[4];
        Absorb(v, sides);
        // The tail begins with the diffusion the lines take in, mixed as
        // its last step is for the early sound, so that it sounds from the first
        // milliseconds rather than from the shortest line's return.
        wetL[t] = earlyGain * earlyL[t] + tailGain * ((sides[0] + sides[2]) + kOnsetShare * onsetL[t]);
        wetR[t] = earlyGain * earlyR[t] + tailGain * ((sides[1] + sides[3]) + kOnsetShare * onsetR[t]);
        Inject(v, ch, t);
    }
    for (int i = 0; i < kLines; i += 4)
        LineColumns<true>(i, late, n);
}

// The input's lowpass and DC blocker, frame by frame, into `out`.
void DenseVoice::Filter(const float* feed, float* out, std::int32_t n)
{
    float state = inputState, in = blockerIn, blocked = blockerOut;
    const float c = inputCoefficient, share = 1.0f - inputCoefficient, pole = blockerPole;
#pragma GCC unroll 4
    for (std::int32_t t = 0; t < n; ++t) {
        state = c * state + share * feed[t];
        blocked = state - in + pole * blocked;
        in = state;
        out[t] = blocked;
    }
    inputState = state;
    blockerIn = in;
    blockerOut = blocked;
}

// The diffusion as plainly as it goes, the reference of the stages: the
// channels copied from their rows into their rings and read back, step by
// step, and each step's Hadamard mix on the rows, frame by frame, with its
// share of the early sound; four frames to a vector where the compiler
// has them, each frame's arithmetic the same every way.
void DenseVoice::DiffuseThroughRows(const float* feed, float (*ch)[kStretch], float* early[2], float* onset[2],
                                    std::int32_t n)
{
    static_assert(kSteps == 5 && kChannels == 8);
    Filter(feed, ch[0], n);
    std::fill_n(early[0], n, 0.0f);
    std::fill_n(early[1], n, 0.0f);
    for (int j = 1; j < kChannels; ++j)
        std::copy_n(ch[0], n, ch[j]);
    for (int k = 0; k < kSteps; ++k) {
        Step& step = steps[k];
        for (int j = 0; j < kChannels; ++j)
            Pass(step.buffer[j], step.size[j], step.head[j], step.delay[j], ch[j], n);
        float *const earlyL = early[0], *const earlyR = early[1], *const onsetL = onset[0], *const onsetR = onset[1];
        switch (k) {
        case 0: MixStep<0>(ch, earlyL, earlyR, onsetL, onsetR, n); break;
        case 1: MixStep<1>(ch, earlyL, earlyR, onsetL, onsetR, n); break;
        case 2: MixStep<2>(ch, earlyL, earlyR, onsetL, onsetR, n); break;
        case 3: MixStep<3>(ch, earlyL, earlyR, onsetL, onsetR, n); break;
        default: MixStep<4>(ch, earlyL, earlyR, onsetL, onsetR, n); break;
        }
    }
}

// The diffusion on the block path's stages, the same bits: the filtered
// feed straight into the first step's ring, each step read from its rings
// and written into the next one's, the last into the channels' rows. The
// first step's share of the early sound is nothing (its weight is 0, and 0
// plus 0 times any finite sum is 0), so the second one starts it.
void DenseVoice::DiffuseInPlace(const float* feed, float (*ch)[kStretch], float* early[2], float* onset[2],
                                std::int32_t n, const Stages& stages)
{
    static_assert(kStepWeights[0] == 0.0f);
    Step& first = steps[0];
    const std::int32_t room = std::min(n, first.size[0] - first.head[0]);
    Filter(feed, first.buffer[0] + first.head[0], room);
    Filter(feed + room, first.buffer[0], n - room);
    DenseStep mix;
    mix.scale = kEighthRoot;
    for (int k = 0; k < kSteps; ++k) {
        const Step& step = steps[k];
        for (int j = 0; j < kChannels; ++j)
            mix.from[j] = {step.buffer[j], step.size[j], Wrapped(step.head[j] - step.delay[j], step.size[j])};
        if (k + 1 < kSteps) {
            const Step& next = steps[k + 1];
            for (int j = 0; j < kChannels; ++j)
                mix.into[j] = {next.buffer[j], next.size[j], next.head[j]};
        } else {
            for (int j = 0; j < kChannels; ++j)
                mix.into[j] = {ch[j], kStretch, 0};
        }
        mix.index = k;
        mix.weight = kStepWeights[k];
        for (int side = 0; side < 2; ++side) {
            mix.early[side] = k > 0 ? early[side] : nullptr;
            mix.onset[side] = k == kSteps - 1 ? onset[side] : nullptr;
        }
        stages.denseStep(mix, n);
    }
    for (int k = 0; k < kSteps; ++k) {
        Step& step = steps[k];
        std::fill_n(step.head, kChannels, Wrapped(step.head[0] + n, step.size[0]));
    }
}

// One frame of the sixteen lines: the damper and the shelf's lowpass of
// each on its read, then the line's gain on the damper's output and the
// shelf's on the lowpass's, in place, with the signed sums of every fourth
// line into `sides` (lines 0, 4, 8, 12 into the first), and then the
// feedback matrix.
void DenseVoice::Absorb(float* v, float* sides)
{
    const float c = dampingCoefficient, share = 1.0f - dampingCoefficient;
    const float p = bassPole, bassShare = 1.0f - bassPole;
    Lanes x[4];
    for (int q = 0; q < 4; ++q) {
        Lanes d = Load<Lanes>(&damperStates[4 * q]);
        d = c * d + share * Load<Lanes>(&v[4 * q]);
        Store(&damperStates[4 * q], d);
        x[q] = Load<Lanes>(&gains[4 * q]) * d;
        if (shelved) {
            Lanes a = Load<Lanes>(&bassStates[0][4 * q]);
            a = p * a + bassShare * d;
            Store(&bassStates[0][4 * q], a);
            Lanes b = Load<Lanes>(&bassStates[1][4 * q]);
            b = p * b + bassShare * a;
            Store(&bassStates[1][4 * q], b);
            x[q] += Load<Lanes>(&shelves[4 * q]) * b;
        }
    }
    Lanes sum = Load<Lanes>(&kSideSigns[0]) * x[0];
    for (int q = 1; q < 4; ++q)
        sum += Load<Lanes>(&kSideSigns[4 * q]) * x[q];
    Store(sides, sum);
    // The Hadamard matrix of 16: the butterflies of strides 1 and 2 within
    // each vector, those of 4 and 8 between them.
    for (Lanes& y : x) {
        Lanes swapped = CORVALEN_SHUFFLE(y, y, 1, 0, 3, 2);
        y = CORVALEN_SHUFFLE(y + swapped, swapped - y, 0, 5, 2, 7);
        swapped = CORVALEN_SHUFFLE(y, y, 2, 3, 0, 1);
        y = CORVALEN_SHUFFLE(y + swapped, swapped - y, 0, 1, 6, 7);
    }
    Butterfly(x[0], x[1]);
    Butterfly(x[2], x[3]);
    Butterfly(x[0], x[2]);
    Butterfly(x[1], x[3]);
    for (int q = 0; q < 4; ++q)
        Store(&v[4 * q], x[q]);
}

// What each line takes in at frame t, in place of its matrix output: a
// quarter of it, and the diffusion's channel with the line's sign.
void DenseVoice::Inject(float* v, const float (*ch)[kStretch], std::int32_t t)
{
    const Lanes low = {ch[0][t], ch[1][t], ch[2][t], ch[3][t]};
    const Lanes high = {ch[4][t], ch[5][t], ch[6][t], ch[7][t]};
    for (int q = 0; q < 4; ++q)
        Store(&v[4 * q], 0.25f * Load<Lanes>(&v[4 * q]) + Load<Lanes>(&kInjectSigns[4 * q]) * (q % 2 ? high : low));
}

// Four lines from line i, between their rings and their columns of late:
// each one's stretch read from its delay back, or written at its head.
// Four frames of the four at a time, turned between frames and lines,
// as far as no ring ends.
template <bool kToRing> void DenseVoice::LineColumns(int i, float (*late)[kLines], std::int32_t n)
{
    float* ring[4];
    std::int32_t size[4], at[4];
    std::int32_t common = n;
    for (int u = 0; u < 4; ++u) {
        const Line& line = lines[i + u];
        ring[u] = line.buffer.get();
        size[u] = line.size;
        at[u] = kToRing ? line.head : Wrapped(line.head - line.length, line.size);
        common = std::min(common, size[u] - at[u]);
    }
    std::int32_t t = 0;
    for (; t + 4 <= common; t += 4) {
        Lanes r[4];
        for (int u = 0; u < 4; ++u)
            r[u] = kToRing ? Load<Lanes>(&late[t + u][i]) : Load<Lanes>(ring[u] + at[u] + t);
        Turn(r);
        for (int u = 0; u < 4; ++u) {
            if (kToRing)
                Store(ring[u] + at[u] + t, r[u]);
            else
                Store(&late[t + u][i], r[u]);
        }
    }
    for (int u = 0; u < 4; ++u)
        for (std::int32_t k = t; k < n; ++k) {
            const std::int32_t slot = at[u] + k < size[u] ? at[u] + k : at[u] + k - size[u];
            if (kToRing)
                ring[u][slot] = late[k][i + u];
            else
                late[k][i + u] = ring[u][slot];
        }
}

// The modulated lines frame by frame, all of them in each frame, so that
// their recursions run side by side.
void DenseVoice::ReadModulated(float (*late)[kLines], std::int32_t n)
{
    Modulator& m = modulator;
    // The recursions' states stay in registers through the stretch.
    using Whole = std::int32_t __attribute__((vector_size(16)));
    Lanes c = Load<Lanes>(m.c), s = Load<Lanes>(m.s), last = Load<Lanes>(m.allpass);
    const Lanes base = Load<Lanes>(m.base), half = Load<Lanes>(m.half);
    const Lanes groupCos = Load<Lanes>(m.groupCos), groupSin = Load<Lanes>(m.groupSin);
    const float* rings[kModulatedLines];
    Whole heads, sizes;
    for (int q = 0; q < kModulatedLines; ++q) {
        const Line& line = lines[kFirstModulated + q];
        rings[q] = line.buffer.get();
        heads[q] = line.head;
        sizes[q] = line.size;
    }
    std::int32_t since = sinceRenormal;
    const auto counted = [&]() {
        bool renormal;
        if (EndsPhasorGroup(since, renormal))
            TurnPhasor(c, s, groupCos, groupSin, renormal);
    };
    // Frame t's two reads of each line, a sample at a time: the slots
    // `whole - t` and one less back, as Line::At reads them.
    const auto gather = [&](Whole whole, std::int32_t t, Lanes& now, Lanes& before) {
        for (int q = 0; q < kModulatedLines; ++q) {
            std::int32_t r = heads[q] - whole[q] + t;
            now[q] = rings[q][r < 0 ? r + sizes[q] : r];
            --r;
            before[q] = rings[q][r < 0 ? r + sizes[q] : r];
        }
    };
    // The read of frame t, `shifted` samples back, through the allpass.
    const auto read = [&](Lanes shifted, std::int32_t t) {
        const Whole whole = __builtin_convertvector(shifted, Whole);
        Lanes now, before;
        gather(whole, t, now, before);
        last = AllpassRead(AllpassCoefficient(shifted - __builtin_convertvector(whole, Lanes)), now, before, last);
        Store(&late[t][kFirstModulated], last);
    };
    const auto single = [&](std::int32_t t) {
        read(FrameDelay(base, half, c, s, groupCos, groupSin, since % kPhasorGroup), t);
        counted();
    };
    std::int32_t t = 0;
    for (; t < n && since % kPhasorGroup != 0; ++t)
        single(t);
    // Whole groups. The delays move by far less than a sample a frame, so
    // a group mostly reads the same whole samples back (its first and last
    // frames do): then each line's reads are nine neighbouring slots, the
    // first eight taken as two vectors a line and turned to vectors a
    // frame (each frame's earlier read, and the one before's later), the
    // ninth a sample a line. Only the allpass's recursion runs from frame
    // to frame.
    for (; t + kPhasorGroup <= n; t += kPhasorGroup) {
        const Lanes start = ShiftedDelay(base, half, s);
        const Lanes span = ShiftedDelay(base, half, GroupEndSine(c, s, groupCos, groupSin)) - start;
        since += kPhasorGroup - 1;
        counted();
        const Whole first = __builtin_convertvector(AlongGroup(start, span, 0), Whole);
        const Whole closing = __builtin_convertvector(AlongGroup(start, span, kPhasorGroup - 1), Whole);
        Whole at = heads - first + t;
        at += (at < 0) & sizes;
        if (AllSet((first == closing) & (at >= 1) & (at + (kPhasorGroup - 1) < sizes))) {
            Lanes before[kPhasorGroup], now;
            for (int q = 0; q < kModulatedLines; ++q) {
                const float* const slots = rings[q] + at[q];
                before[q] = Load<Lanes>(slots - 1);
                before[4 + q] = Load<Lanes>(slots + 3);
                now[q] = slots[kPhasorGroup - 1];
            }
            Turn(before);
            Turn(before + 4);
            const Lanes whole = __builtin_convertvector(first, Lanes);
            for (int i = 0; i < kPhasorGroup; ++i) {
                const Lanes eta = AllpassCoefficient(AlongGroup(start, span, i) - whole);
                last = AllpassRead(eta, i + 1 < kPhasorGroup ? before[i + 1] : now, before[i], last);
                Store(&late[t + i][kFirstModulated], last);
            }
        } else {
            for (int i = 0; i < kPhasorGroup; ++i)
                read(AlongGroup(start, span, i), t + i);
        }
    }
    for (; t < n; ++t)
        single(t);
    sinceRenormal = since;
    Store(m.c, c);
    Store(m.s, s);
    Store(m.allpass, last);
}

} // namespace corvalen
