// The design's voice with its four feedback lines' reads moved slowly
// (engine/Modulation.h), so that the network's modes wander instead of
// ringing in place: what the Modulation control asks of it, a line's
// reading in the smoothing's frames, and the spans between the
// modulation's ticks that the block path's stages read the lines in. With
// the control at 0 and the reads back at their lengths, none of this runs
// and the design's path runs as it always did.

#include "engine/Corvalen.h"

#include "engine/FrameMath.h"
#include "engine/Stages.h"

#include <algorithm>

namespace corvalen {
namespace {

// Each line's rate in hertz, 7 % apart, so that no two lines' modes move
// together; and the swing of a read at 100 %, peak to peak. Measured on the
// rooms (Dry off, 48 kHz, modulation 50 %): slower swings leave a small
// room's modes ringing (at 0.6 Hz it rings more than unmodulated), faster
// or deeper ones spread a held tone. At 1.8 Hz and 0.7 ms a held 440 Hz
// keeps 98 % of its reverb within 10 cents, and the rooms' coloration
// falls by 1.5 to 2.3 dB.
constexpr double kLineRates[4] = {1.800, 1.926, 2.052, 2.178};
constexpr double kDepthSeconds = 0.0007;
// Every read keeps at least one sample behind the write: the shortest line
// of the smallest room lasts 1.8 ms.
static_assert(kDepthSeconds <= 0.001);
// How long the smooth mode takes to move the depth from none to the full:
// slower than the full modulation itself moves a read, so that a moved
// control bends the tail's pitch less than the modulation does.
constexpr double kGlideSeconds = 0.25;

} // namespace

void Corvalen::BuildLineModulation() { lineModulation.Build(kLineRates, sampleRate); }

void Corvalen::AskLineModulation()
{
    const float samples = modulation * static_cast<float>(kDepthSeconds * sampleRate);
    // Samples a tick: the same share of the depth's swing at every rate.
    constexpr float kGlide = static_cast<float>(kDepthSeconds * kModulationTick / kGlideSeconds);
    // The exact mode moves them at once, as it moves a changed length.
    const bool glides = motion == Motion::kSmooth && playing;
    lineModulation.Ask(samples, glides ? kGlide : 0.0f);
}

// Reading() of the smoothing on a modulated line: at both lengths, each
// read through an allpass of its own, with the same fraction.
float Corvalen::ModulatedReading(int i, std::int32_t lengthA, float gainA, std::int32_t lengthB, float gainB,
                                 float weight)
{
    ReadModulation& m = lineModulation;
    const DelayLine& line = *fdnDelays[i];
    const auto at = [&](std::int32_t length, float& y) {
        const std::int32_t nearer = length - m.back[i];
        return m.Interpolated(i, line.Read(nearer), line.Read(nearer + 1), y);
    };
    if (lengthA == lengthB)
        return Mix(gainA, gainB, weight) * at(lengthA, m.last[i]);
    return (1.0f - weight) * gainA * at(lengthA, m.last[i]) + weight * gainB * at(lengthB, m.nextLast[i]);
}

// A stretch of n frames cut where the modulation ticks, each span with
// the lines' rings at their nearer samples at `lengths` (and at `second`'s
// lengths into `secondSpans`, where given); the ticks come first, as Do
// takes them. The spans, at most kMostSpans.
std::int32_t Corvalen::ModulatedSpans(std::int32_t n, const std::int32_t (&lengths)[4], ModulatedSpan* spans,
                                      const std::int32_t* second, ModulatedSpan* secondSpans)
{
    ReadModulation& m = lineModulation;
    const auto at = [&](std::int32_t i, std::int32_t length, std::int32_t k) {
        Ring ring = fdnDelays[i]->At(length - m.back[i]);
        ring.slot += k;
        if (ring.slot >= ring.size)
            ring.slot -= ring.size;
        return ring;
    };
    std::int32_t count = 0;
    for (std::int32_t k = 0; k < n; ++count) {
        if (m.Due())
            m.Tick();
        ModulatedSpan& span = spans[count];
        span.frames = std::min(n - k, m.untilTick);
        for (int i = 0; i < 4; ++i) {
            span.nearer[i] = at(i, lengths[i], k);
            span.eta[i] = m.eta[i];
            span.slope[i] = m.slope[i];
        }
        if (second) {
            secondSpans[count] = span;
            for (int i = 0; i < 4; ++i)
                secondSpans[count].nearer[i] = at(i, second[i], k);
        }
        m.Skip(span.frames);
        k += span.frames;
    }
    return count;
}

void Corvalen::ModulatedDampers(const Snapshot& tuned, float* const late[4], float* input, std::int32_t n)
{
    ReadModulation& m = lineModulation;
    ModulatedSpan spans[kMostSpans];
    const std::int32_t count = ModulatedSpans(n, tuned.lineLengths, spans, nullptr, nullptr);
    float states[4];
    for (int i = 0; i < 4; ++i)
        states[i] = fdnDampers[i]->state;
    stages->modulatedDampers(spans, count, m.last, tuned, states, late, input, &inputDamper->state);
    for (int i = 0; i < 4; ++i)
        fdnDampers[i]->state = states[i];
    // The coefficients go on from where the last span left them.
    std::copy_n(spans[count - 1].eta, 4, m.eta);
}

} // namespace corvalen
