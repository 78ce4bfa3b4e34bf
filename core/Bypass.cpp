/*
 * Fades between a reverb core's output and its dry input as the bypass flag changes. Prepare turns
 * the fade's time into frames and puts the position at the end the flag asks for. Process reads
 * the flag once a block and carries the position over to the next.
 */
#include "core/Bypass.h"

#include <algorithm>
#include <cmath>

namespace corvalen {

namespace {

// The dry input is copied aside in stretches of this size before the core
// writes its output, which may be over the input.
constexpr std::int32_t kStretch = 256;

} // namespace

void Bypass::Prepare(double rate)
{
    // 48000 Hz gives 480 frames; at least 1, since Process divides by it.
    fadeFrames_ = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(rate * kFadeSeconds)));
    position_ = IsOn() ? fadeFrames_ : 0;
}

void Bypass::Process(PluginCore& core, const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames)
{
    const bool on = IsOn();
    if (!on && position_ == 0) {
        core.Process(inL, inR, outL, outR, frames);
        return;
    }
    const std::int32_t target = on ? fadeFrames_ : 0;
    const std::int32_t step = on ? 1 : -1;
    const float scale = 1.0f / static_cast<float>(fadeFrames_);
    float dryL[kStretch];
    float dryR[kStretch];
    for (std::int32_t done = 0; done < frames;) {
        const std::int32_t n = std::min(kStretch, frames - done);
        std::copy(inL + done, inL + done + n, dryL);
        std::copy(inR + done, inR + done + n, dryR);
        core.Process(inL + done, inR + done, outL + done, outR + done, n);
        float* left = outL + done;
        float* right = outR + done;
        for (std::int32_t i = 0; i < n; ++i) {
            // Moved before use, one frame a sample; a flag flipped mid-fade turns back from here
            // without a jump.
            if (position_ != target)
                position_ += step;
            if (position_ == fadeFrames_) {
                left[i] = dryL[i];
                right[i] = dryR[i];
            } else if (position_ != 0) {
                const float dry = static_cast<float>(position_) * scale;
                // At 120 of 480 frames dry is 0.25: core 0.8 and input 0.4 give 0.7.
                left[i] += dry * (dryL[i] - left[i]);
                right[i] += dry * (dryR[i] - right[i]);
            }
        }
        done += n;
    }
}

} // namespace corvalen
