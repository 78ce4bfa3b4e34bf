// The dense voice in the engine: its tuning taken from the design's
// settings as they stand, and the block path while it is engaged, with
// the crossfade between the voices when the switch changes.

#include "engine/Corvalen.h"

#include "engine/FrameMath.h"
#include "engine/SanitizeSample.h"
#include "engine/Stages.h"

#include <algorithm>
#include <cmath>

namespace corvalen {

void Corvalen::SetModulation(double fraction)
{
    if (denseVoice && !std::isnan(fraction))
        modulation = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
}

void Corvalen::SetBassDecay(double ratio)
{
    if (!std::isnan(ratio))
        bassDecay = static_cast<float>(ratio);
}

DenseTuning Corvalen::DenseTuned() const
{
    return {roomSize, reverbTime, fdnDamping, inputDamper->coefficient, earlyGain, tailGain, modulation, bassDecay};
}

void Corvalen::TuneDense()
{
    const DenseTuning tuning = DenseTuned();
    if (!(tuning == denseVoice->Tuned()))
        denseVoice->Tune(tuning, motion == Motion::kSmooth ? smoothingFrames : 0);
}

void Corvalen::PerformDense(const float* inL, const float* inR, float* outL, float* outR, std::int32_t n)
{
    alignas(kRowAlignment) float feed[kStretch], dryL[kStretch], dryR[kStretch], wetL[kStretch], wetR[kStretch];
    // The dry inputs are read again only by the mix, after the voice, the
    // left side first, as the design's block path reads them: they go aside
    // only where an output overlaps an input it does not exactly replace.
    const bool keepDry = DryGoesAside(inL, inR, outL, outR, n);
    if (stages) {
        // The voice filters the feed itself: with a coefficient of 0 the
        // input damper's share of the feed is the feed, so both go to one row.
        stages->feed(inL, inR, 0.0f, feed, feed, keepDry ? dryL : nullptr, dryR, n);
    } else {
        for (std::int32_t k = 0; k < n; ++k) {
            const float left = inL[k], right = inR[k];
            if (keepDry) {
                dryL[k] = left;
                dryR[k] = right;
            }
            feed[k] = GuardInput(MonoFeed(left, right));
        }
    }
    denseVoice->Process(feed, wetL, wetR, n, stages);
    const float* const fromL = keepDry ? dryL : inL;
    const float* const fromR = keepDry ? dryR : inR;
    // With the dry apart, the bus around the engine mixes it back in.
    DenseLevels& levels = denseLevels;
    const float dry = dryApart ? 0.0f : dryGain;
    if (!levels.Gliding() && (dry != levels.dry || wetGain != levels.wet)) {
        if (motion == Motion::kSmooth && voicesPlayed && levels.heard) {
            levels.fromDry = levels.dry;
            levels.fromWet = levels.wet;
            levels.frames = smoothingFrames;
            levels.done = 0;
        }
        levels.dry = dry;
        levels.wet = wetGain;
    }
    levels.heard = true;
    std::int32_t k = 0;
    if (levels.Gliding()) {
        const std::int32_t end = std::min(n, levels.frames - levels.done);
        const float frames = static_cast<float>(levels.frames);
        for (; k < end; ++k) {
            const float weight = static_cast<float>(levels.done + k + 1) / frames;
            const float dryNow = Mix(levels.fromDry, levels.dry, weight), wetNow = Mix(levels.fromWet, levels.wet, weight);
            const float left = DryWet(dryNow, fromL[k], wetNow, wetL[k]);
            outR[k] = DryWet(dryNow, fromR[k], wetNow, wetR[k]);
            outL[k] = left;
        }
        levels.done += end;
    }
    for (std::int32_t j = k; j < n; ++j)
        outL[j] = DryWet(levels.dry, fromL[j], levels.wet, wetL[j]);
    for (std::int32_t j = k; j < n; ++j)
        outR[j] = DryWet(levels.dry, fromR[j], levels.wet, wetR[j]);
}

void Corvalen::PerformVoices(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    TuneDense();
    std::int32_t k = 0;
    while (k < count) {
        if (voiceFadeFrames == 0 && denseOn != denseRunning) {
            // The voice switched to starts from silence: what it held
            // when it was last heard is long out of date.
            if (denseOn) {
                denseVoice->Flush();
                denseLevels.heard = false;
            }
            else
                SilenceDesign();
            if (motion == Motion::kExact || !(playing || voicesPlayed))
                denseRunning = denseOn;
            else
                voiceFadeFrames = smoothingFrames;
        }
        std::int32_t n = std::min(count - k, kStretch);
        if (voiceFadeFrames == 0) {
            if (denseRunning)
                PerformDense(inL + k, inR + k, outL + k, outR + k, n);
            else
                PerformDesign(inL + k, inR + k, outL + k, outR + k, n);
        } else {
            // Both voices, each with the dry signal, the one switched to
            // rising in a straight line over a smoothing.
            n = std::min(n, voiceFadeFrames);
            float designL[kStretch], designR[kStretch], denseL[kStretch], denseR[kStretch];
            PerformDesign(inL + k, inR + k, designL, designR, n);
            PerformDense(inL + k, inR + k, denseL, denseR, n);
            const float* const fromL = denseRunning ? denseL : designL;
            const float* const fromR = denseRunning ? denseR : designR;
            const float* const toL = denseRunning ? designL : denseL;
            const float* const toR = denseRunning ? designR : denseR;
            const float frames = static_cast<float>(smoothingFrames);
            for (std::int32_t j = 0; j < n; ++j) {
                const float weight = static_cast<float>(smoothingFrames - voiceFadeFrames + j + 1) / frames;
                outL[k + j] = Mix(fromL[j], toL[j], weight);
                outR[k + j] = Mix(fromR[j], toR[j], weight);
            }
            voiceFadeFrames -= n;
            // The voice faded to; a switch back meanwhile fades again.
            if (voiceFadeFrames == 0)
                denseRunning = !denseRunning;
        }
        k += n;
    }
    voicesPlayed = count > 0 || voicesPlayed;
}

} // namespace corvalen
