#include "engine/DenseVoice.h"

#include "engine/FpMode.h"
#include "engine/Parameters.h"
#include "engine/PortableMath.h"
#include "engine/SanitizeSample.h"
#include "engine/TuningMath.h"

#include <algorithm>
#include <cmath>

namespace corvalen {
namespace {

// The damping and input coefficients mean per sample what they mean to the
// design's dampers at this rate; elsewhere they are raised to the ratio of
// rates, which keeps the lowpass's corner in hertz.
constexpr double kReferenceRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kE = 2.718281828459045;
// Where the lows' own decay takes over, and below what the DC blocker cuts.
constexpr double kBassCrossoverHz = 200.0;
constexpr double kBlockerHz = 5.0;

// The lines as fractions of the design's longest line, spread about the
// mean of the design's four (0.789), so that the damping, once per pass,
// takes the same share per second.
constexpr double kDenseLines[DenseVoice::kLines] = {0.503, 0.541, 0.577, 0.617, 0.652, 0.694, 0.733, 0.771,
                                                     0.809, 0.847, 0.889, 0.923, 0.967, 1.003, 1.043, 1.081};
// The diffusion's steps as fractions of the shortest line: each twice the
// one before, together just under it, so that the network's first return
// meets a diffusion already dense.
constexpr double kStepRatios[DenseVoice::kSteps] = {1.0 / 31, 2.0 / 31, 4.0 / 31, 8.0 / 31, 16.0 / 31};
// Where in its share of a step each channel's delay falls (a fixed draw).
constexpr double kChannelOffsets[DenseVoice::kSteps][DenseVoice::kChannels] = {
    {0.31, 0.74, 0.12, 0.58, 0.93, 0.27, 0.66, 0.45},
    {0.52, 0.18, 0.87, 0.36, 0.07, 0.71, 0.29, 0.95},
    {0.84, 0.43, 0.21, 0.97, 0.62, 0.09, 0.55, 0.33},
    {0.15, 0.68, 0.91, 0.04, 0.39, 0.82, 0.23, 0.61},
    {0.77, 0.02, 0.48, 0.25, 0.86, 0.57, 0.94, 0.11},
};
// How much of each step the early sound takes: the first steps are too
// sparse to be heard alone.
constexpr float kStepWeights[DenseVoice::kSteps] = {0.0f, 0.25f, 0.45f, 0.6f, 0.6f};
// Signs of the sides' mixes: for each step, left and right orthogonal; for
// the lines, two rows of a Hadamard matrix of 16.
constexpr float kEarlySigns[2][DenseVoice::kSteps][DenseVoice::kChannels] = {
    {{1, -1, 1, 1, -1, -1, 1, -1}, {1, 1, -1, 1, -1, 1, -1, -1}, {-1, 1, 1, -1, 1, 1, -1, -1},
     {1, -1, -1, -1, 1, 1, 1, -1}, {-1, -1, 1, 1, 1, -1, 1, -1}},
    {{1, 1, -1, 1, 1, -1, -1, -1}, {-1, 1, 1, 1, 1, -1, -1, 1}, {1, 1, 1, 1, -1, 1, 1, 1},
     {-1, -1, 1, 1, -1, 1, 1, -1}, {1, -1, -1, 1, 1, 1, 1, 1}},
};
// The modulation: each line's own rate (hertz) and a depth at 100 % of
// 0.6 ms, slow and shallow enough that a held tone keeps its pitch.
constexpr double kModulationRates[DenseVoice::kLines] = {0.131, 0.173, 0.211, 0.257, 0.293, 0.337, 0.379, 0.419,
                                                          0.461, 0.503, 0.547, 0.587, 0.631, 0.673, 0.719, 0.757};
constexpr double kModulationDepthSeconds = 0.0006;
// The phasors start spread round the circle, so that the lines never move
// together: at the sixteenths of a turn, written out so that every platform
// starts them alike.
constexpr float kC1 = 0.92387953f, kS1 = 0.38268343f, kR = 0.70710678f;
constexpr float kStartPhases[DenseVoice::kLines][2] = {
    {1, 0},     {kC1, kS1},   {kR, kR},     {kS1, kC1},   {0, 1},     {-kS1, kC1}, {-kR, kR},   {-kC1, kS1},
    {-1, 0},    {-kC1, -kS1}, {-kR, -kR},   {-kS1, -kC1}, {0, -1},    {kS1, -kC1}, {kR, -kR},   {kC1, -kS1},
};
constexpr std::int32_t kRenormalFrames = 256;
// Samples every line keeps beyond its longest read.
constexpr std::int32_t kLineHeadroom = 8;

std::int32_t Samples(double seconds, std::int32_t sampleRate)
{
    return std::max<std::int32_t>(1, RoundHalfEven(seconds * sampleRate));
}

// The longest of the design's lines for a room, in seconds.
double LongestLineSeconds(float roomSize) { return static_cast<double>(roomSize) * kSpeedFactor; }

inline void Hadamard8(float* v)
{
    for (int h = 1; h < 8; h *= 2)
        for (int i = 0; i < 8; i += 2 * h)
            for (int j = i; j < i + h; ++j) {
                const float a = v[j], b = v[j + h];
                v[j] = a + b;
                v[j + h] = a - b;
            }
}

inline void Hadamard16(float* v)
{
    for (int h = 1; h < 16; h *= 2)
        for (int i = 0; i < 16; i += 2 * h)
            for (int j = i; j < i + h; ++j) {
                const float a = v[j], b = v[j + h];
                v[j] = a + b;
                v[j + h] = a - b;
            }
}

// The sign of row `row` of the Sylvester Hadamard matrix at column `column`.
constexpr float HadamardSign(int row, int column)
{
    int bits = row & column, parity = 0;
    while (bits != 0) {
        parity ^= bits & 1;
        bits >>= 1;
    }
    return parity != 0 ? -1.0f : 1.0f;
}

constexpr int kLeftRow = 5, kRightRow = 10;

// A first-order lowpass pole for a corner in hertz, as the matched z-transform
// places it.
float PoleFor(double hertz, std::int32_t sampleRate)
{
    return static_cast<float>(Pow(kE, -kTwoPi * hertz / sampleRate));
}

} // namespace

struct DenseVoice::Line {
    std::unique_ptr<float[]> buffer;
    std::int32_t size = 0;
    std::int32_t head = 0;
    std::int32_t length = 1;
    float gain = 0.0f;
    float shelf = 0.0f; // the lows' gain over the mids', less one
    float damper = 0.0f;
    float bass = 0.0f;
    // The modulation: a rotating phasor, its step, the depth in samples,
    // and the interpolating allpass's last output.
    float c = 1.0f, s = 0.0f;
    float stepCos = 1.0f, stepSin = 0.0f;
    float depth = 0.0f;
    float allpass = 0.0f;

    float At(std::int32_t delay) const
    {
        std::int32_t r = head - delay;
        if (r < 0)
            r += size;
        return buffer[r];
    }
};

struct DenseVoice::Step {
    std::unique_ptr<float[]> buffer[kChannels];
    std::int32_t size[kChannels] = {};
    std::int32_t head[kChannels] = {};
    std::int32_t delay[kChannels] = {};
};

DenseVoice::DenseVoice(std::int32_t sampleRate, float maxRoomSize) : sampleRate(sampleRate)
{
    const double longest = LongestLineSeconds(maxRoomSize);
    const std::int32_t depth = Samples(kModulationDepthSeconds, sampleRate);
    lines = std::make_unique<Line[]>(kLines);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        line.size = Samples(longest * kDenseLines[i], sampleRate) + depth + kLineHeadroom;
        line.buffer = std::make_unique<float[]>(line.size);
        // Each line's phasor steps by its rate.
        const double w = kTwoPi * kModulationRates[i] / sampleRate;
        line.stepCos = static_cast<float>(1.0 - w * w / 2.0 + w * w * w * w / 24.0);
        line.stepSin = static_cast<float>(w - w * w * w / 6.0);
    }
    steps = std::make_unique<Step[]>(kSteps);
    const double shortest = longest * kDenseLines[0];
    for (int k = 0; k < kSteps; ++k)
        for (int j = 0; j < kChannels; ++j) {
            Step& step = steps[k];
            step.size[j] = Samples(shortest * kStepRatios[k] * (j + 1) / kChannels, sampleRate) + 1;
            step.buffer[j] = std::make_unique<float[]>(step.size[j]);
        }
    Tune(tuning);
    Flush();
}

DenseVoice::~DenseVoice() = default;

void DenseVoice::Tune(const DenseTuning& next)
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
    // The sides each take an orthonormal mix: the lines' sum of sixteen at
    // a quarter, the channels' of eight at a third and a bit.
    earlyGain = next.earlyGain * 0.35355339f;
    tailGain = next.tailGain * 0.25f;

    const double longest = LongestLineSeconds(std::clamp(next.roomSize, 1.0f, kMaxRoomSize));
    const double time = std::max(0.01, static_cast<double>(next.reverbTime));
    const double bassTime = time * std::clamp(static_cast<double>(next.bassDecay), 0.25, 4.0);
    modulated = next.modulation > 0.0f;
    shelved = next.bassDecay != 1.0f;
    const float depth = static_cast<float>(std::clamp(static_cast<double>(next.modulation), 0.0, 1.0) *
                                           kModulationDepthSeconds * sampleRate);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        line.length = std::min(Samples(longest * kDenseLines[i], sampleRate), line.size - kLineHeadroom);
        const double seconds = static_cast<double>(line.length) / sampleRate;
        const double gain = Pow(kSixtyDecibelsDown, seconds / time);
        line.gain = static_cast<float>(gain);
        line.shelf = static_cast<float>(Pow(kSixtyDecibelsDown, seconds / bassTime) / gain - 1.0);
        line.depth = std::min(depth, static_cast<float>(line.length - 2));
    }
    const double shortest = longest * kDenseLines[0];
    for (int k = 0; k < kSteps; ++k) {
        Step& step = steps[k];
        const double share = shortest * kStepRatios[k] / kChannels;
        for (int j = 0; j < kChannels; ++j)
            step.delay[j] =
                std::min(Samples(share * (j + kChannelOffsets[k][j]), sampleRate), step.size[j] - 1);
    }
}

void DenseVoice::Flush()
{
    inputState = blockerIn = blockerOut = 0.0f;
    sinceRenormal = 0;
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        std::fill_n(line.buffer.get(), line.size, 0.0f);
        line.damper = line.bass = line.allpass = 0.0f;
        line.c = kStartPhases[i][0];
        line.s = kStartPhases[i][1];
    }
    for (int k = 0; k < kSteps; ++k)
        for (int j = 0; j < kChannels; ++j)
            std::fill_n(steps[k].buffer[j].get(), steps[k].size[j], 0.0f);
}

void DenseVoice::Process(const float* feed, float* wetL, float* wetR, std::int32_t count)
{
    for (std::int32_t n = 0; n < count; ++n) {
        Frame(feed[n], &wetL[n], &wetR[n]);
        // The phasors drift from the unit circle by a rounding a step;
        // every so many frames, wherever the blocks end, brings them back.
        if (modulated && ++sinceRenormal == kRenormalFrames) {
            sinceRenormal = 0;
            for (int i = 0; i < kLines; ++i) {
                Line& line = lines[i];
                const float r = 1.5f - 0.5f * (line.c * line.c + line.s * line.s);
                line.c *= r;
                line.s *= r;
            }
        }
    }
}

void DenseVoice::Frame(float x, float* yl, float* yr)
{
    inputState = inputCoefficient * inputState + (1.0f - inputCoefficient) * x;
    const float blocked = SanitizeSample(inputState - blockerIn + blockerPole * blockerOut);
    blockerIn = inputState;
    blockerOut = blocked;

    float ch[kChannels];
    std::fill_n(ch, kChannels, blocked);
    float earlyL = 0.0f, earlyR = 0.0f;
    for (int k = 0; k < kSteps; ++k) {
        Step& step = steps[k];
        for (int j = 0; j < kChannels; ++j) {
            float* const ring = step.buffer[j].get();
            std::int32_t h = step.head[j];
            ring[h] = ch[j];
            std::int32_t r = h - step.delay[j];
            if (r < 0)
                r += step.size[j];
            ch[j] = ring[r];
            if (++h == step.size[j])
                h = 0;
            step.head[j] = h;
        }
        Hadamard8(ch);
        float l = 0.0f, r = 0.0f;
        for (int j = 0; j < kChannels; ++j) {
            ch[j] *= 0.35355339f;
            l += kEarlySigns[0][k][j] * ch[j];
            r += kEarlySigns[1][k][j] * ch[j];
        }
        earlyL += kStepWeights[k] * l;
        earlyR += kStepWeights[k] * r;
    }

    float out[kLines];
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        float read;
        if (modulated) {
            const float c = line.c, s = line.s;
            line.c = c * line.stepCos - s * line.stepSin;
            line.s = s * line.stepCos + c * line.stepSin;
            const float delay = static_cast<float>(line.length) - line.depth * 0.5f * (1.0f + s);
            // The whole part leaves the allpass a fraction of 0.5 to 1.5,
            // where it is flattest in delay.
            const float whole = std::floor(delay - 0.5f);
            const float d = delay - whole;
            const float eta = (1.0f - d) / (1.0f + d);
            const std::int32_t m = static_cast<std::int32_t>(whole);
            read = SanitizeSample(eta * line.At(m) + line.At(m + 1) - eta * line.allpass);
            line.allpass = read;
        } else {
            read = line.At(line.length);
        }
        float v = line.gain * read;
        line.damper = dampingCoefficient * line.damper + (1.0f - dampingCoefficient) * v;
        v = line.damper;
        if (shelved) {
            line.bass = SanitizeSample(bassPole * line.bass + (1.0f - bassPole) * v);
            v += line.shelf * line.bass;
        }
        out[i] = v;
    }

    float lateL = 0.0f, lateR = 0.0f;
    for (int i = 0; i < kLines; ++i) {
        lateL += HadamardSign(kLeftRow, i) * out[i];
        lateR += HadamardSign(kRightRow, i) * out[i];
    }
    Hadamard16(out);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        line.buffer[line.head] = SanitizeSample(0.25f * out[i] + HadamardSign(3, i) * ch[i % kChannels]);
        if (++line.head == line.size)
            line.head = 0;
    }
    *yl = earlyGain * earlyL + tailGain * lateL;
    *yr = earlyGain * earlyR + tailGain * lateR;
}

} // namespace corvalen
