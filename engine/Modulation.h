#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corvalen {

// Slow modulation of the reads of four delay lines: each line is read
// up to `depth` samples short of its length, the shortening swinging at a
// rate of its own, so that the modes of the network the lines feed wander
// instead of standing still. A read between two samples goes through a
// first-order allpass, which keeps the highs at every fraction where a
// linear interpolation would dull them half a sample off.
//
// The swing is computed once a tick of kModulationTick frames, as a whole
// number of samples to read short by and the allpass coefficients at the
// tick's two ends; within the tick the coefficient moves in a straight line.
// At the engine's full depth a read moves by at most a third of a sample a
// tick, over which the delay the straight line gives strays from the
// swing's by at most 0.02 samples (0.005 at half the depth), a smooth
// wobble far under the swing itself; and within a tick every line is read
// at a fixed whole distance, so that a block of frames reads each one from
// consecutive slots.
//
// Plain arithmetic only, no library function: every target gives the same
// bits. Each frame reads every line through Interpolated, then calls
// Advance; a tick comes first where Due says so.

constexpr std::int32_t kModulationTick = 64;

// A phasor (c, s) turned by the rotation (stepCos, stepSin), a lane each
// where T is a vector. The rotations drift off the unit circle by a
// rounding each; where `renormal`, a Newton step brings them back.
template <typename T> inline void TurnPhasor(T& c, T& s, T stepCos, T stepSin, bool renormal)
{
    T nextC = c * stepCos - s * stepSin;
    T nextS = s * stepCos + c * stepSin;
    if (renormal) {
        const T g = 1.5f - 0.5f * (nextC * nextC + nextS * nextS);
        nextC *= g;
        nextS *= g;
    }
    c = nextC;
    s = nextS;
}

// Allpass interpolation at a fraction coefficient `eta`: the sample read
// `nearer` and the one after it `farther` (one sample older), and the
// allpass's last output.
template <typename T> inline T AllpassRead(T eta, T nearer, T farther, T last)
{
    return eta * nearer + farther - eta * last;
}

// The coefficient that delays by `fraction` samples (0.5 to 1.5 as the
// modulator keeps it, where the allpass delays every frequency alike best).
template <class T>
T FractionCoefficient(T fraction)
{
    return (1.0f - fraction) / (1.0f + fraction);
}

class ReadModulation {
public:
    // Lines a modulator moves: the four of a feedback network, one vector.
    static constexpr int N = 4;

    // Each line's rate in hertz, their phasors a quarter of a turn apart so
    // that no two lines move together.
    void Build(const double (&rates)[N], std::int32_t sampleRate)
    {
        constexpr double kTwoPi = 6.283185307179586;
        for (int i = 0; i < N; ++i) {
            // A rotation by the tick's angle: its Taylor series, far past
            // float precision at any rate the engine takes.
            const double w = kTwoPi * rates[i] * kModulationTick / sampleRate;
            stepCos[i] = static_cast<float>(1.0 - w * w / 2.0 + w * w * w * w / 24.0);
            stepSin[i] = static_cast<float>(w - w * w * w / 6.0 + w * w * w * w * w / 120.0);
        }
        Reset();
    }

    // Back to the start, the reads at their lengths, the allpasses silent.
    void Reset()
    {
        constexpr float kPhases[2][4] = {{1, 0, -1, 0}, {0, 1, 0, -1}};
        for (int i = 0; i < N; ++i) {
            c[i] = kPhases[0][i % 4];
            s[i] = kPhases[1][i % 4];
            back[i] = 1;
            eta[i] = slope[i] = last[i] = nextLast[i] = 0.0f;
        }
        depth = 0.0f;
        untilTick = 0;
        sinceRenormal = 0;
        still = idle = true;
    }

    // The depth to go to, peak to peak in samples, and how far it may move
    // a tick on its way there: the reads glide, their depth moving in a
    // straight line through each tick; or, with none given, they jump at
    // the next tick to where the new depth puts them.
    void Ask(float samples, float mostPerTick = 0.0f)
    {
        target = samples;
        glide = mostPerTick;
        idle = still && target == 0.0f;
    }

    // Whether any read is moved, or is about to be: with none the lines
    // read at their lengths, to the bit.
    bool Moving() const { return !idle; }
    // The most samples a read falls short of its line's length until the
    // depth asked changes, the allpass's second sample included.
    std::int32_t MostShort() const { return static_cast<std::int32_t>(std::max(depth, target) + 1.5f) + 1; }

    bool Due() const { return untilTick == 0; }

    void Tick()
    {
        const bool atOnce = glide <= 0.0f;
        if (atOnce)
            depth = target;
        const float from = depth;
        const float gap = target - depth;
        if (atOnce || glide >= (gap < 0.0f ? -gap : gap))
            depth = target;
        else
            depth += gap > 0.0f ? glide : -glide;
        const bool renormal = ++sinceRenormal == kRenormalTicks;
        if (renormal)
            sinceRenormal = 0;
        // All lanes at once, in the compilers' vectors (plain per-lane
        // arithmetic where a target has none).
        const Lanes cv = Load(c), sv = Load(s), stepC = Load(stepCos), stepS = Load(stepSin);
        const Lanes shortStart = from * (0.5f * (1.0f + sv));
        Lanes nextC = cv, nextS = sv;
        TurnPhasor(nextC, nextS, stepC, stepS, renormal);
        Store(c, nextC);
        Store(s, nextS);
        const Lanes shortEnd = depth * (0.5f * (1.0f + nextS));
        // Whole samples short by, leaving a fraction of 0.5 to 1.5 at the
        // tick's start.
        const Wholes wholes = __builtin_convertvector(shortStart + 1.5f, Wholes);
        const Lanes whole = __builtin_convertvector(wholes, Lanes);
        const Lanes etaStart = FractionCoefficient(whole - shortStart);
        Store(eta, etaStart);
        Store(slope, (FractionCoefficient(whole - shortEnd) - etaStart) * (1.0f / kModulationTick));
        std::memcpy(back, &wholes, sizeof back);
        const auto moved = (shortStart != 0.0f) | (shortEnd != 0.0f);
        still = true;
        for (int i = 0; i < N; ++i)
            still = still && moved[i] == 0;
        idle = still && target == 0.0f;
        untilTick = kModulationTick;
    }

    // Line i's read, from its samples `length - back[i]` and one further
    // back, through the allpass whose last output is `y` (last[i] but
    // during a smoothing's second read).
    float Interpolated(int i, float nearer, float farther, float& y) const
    {
        y = AllpassRead(eta[i], nearer, farther, y);
        return y;
    }

    void Advance()
    {
        for (int i = 0; i < N; ++i)
            eta[i] += slope[i];
        --untilTick;
    }

    // Where a block path goes through `frames` frames of the tick itself;
    // it leaves eta where those frames took it.
    void Skip(std::int32_t frames) { untilTick -= frames; }

    // This tick: samples short of each length, the coefficient of the next
    // frame and its change a frame, the allpasses' last outputs, and those
    // of the second reads while a smoothing reads the lines at two lengths.
    std::int32_t back[N];
    float eta[N];
    float slope[N];
    float last[N];
    float nextLast[N];
    std::int32_t untilTick = 0;

private:
    static constexpr std::int32_t kRenormalTicks = 16;
    using Lanes = float __attribute__((vector_size(16)));
    using Wholes = std::int32_t __attribute__((vector_size(16)));
    static Lanes Load(const float (&from)[N])
    {
        Lanes v;
        std::memcpy(&v, from, sizeof v);
        return v;
    }
    static void Store(float (&to)[N], Lanes v) { std::memcpy(to, &v, sizeof to); }

    float c[N], s[N];
    float stepCos[N], stepSin[N];
    float depth = 0.0f, target = 0.0f, glide = 0.0f;
    std::int32_t sinceRenormal = 0;
    // Every read at its length this tick; and besides none asked.
    bool still = true;
    bool idle = true;
};

} // namespace corvalen
