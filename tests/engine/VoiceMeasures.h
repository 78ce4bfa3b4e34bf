#pragma once

// What the tests of the tail's voices measure on an engine as a listener
// hears it: a signal fed to both inputs in blocks of 512, and the share of
// a held tone's reverb that keeps the tone's pitch.

#include "analysis/Audio.h"
#include "analysis/Spectrum.h"
#include "engine/Corvalen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace corvalen::test {

inline analysis::Audio RenderBoth(Corvalen& engine, const std::vector<float>& input, std::int32_t rate)
{
    analysis::Audio audio;
    audio.sampleRate = rate;
    audio.channels.assign(2, std::vector<float>(input.size()));
    for (std::size_t k = 0; k < input.size(); k += 512) {
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(512, input.size() - k));
        engine.PerformDSPLoop(&input[k], &input[k], &audio.channels[0][k], &audio.channels[1][k], n);
    }
    return audio;
}

// The share of a held 440 Hz tone's reverb (6 to 12 s, both sides) within
// ±10 cents of it: what a modulation that spread the tone into a chorus
// would lose. Dry off, so that the reverb is all there is.
inline double HeldToneShare(Corvalen& engine, std::int32_t rate)
{
    constexpr double kTone = 440.0;
    std::vector<float> tone(static_cast<std::size_t>(12 * rate));
    for (std::size_t k = 0; k < tone.size(); ++k)
        tone[k] = 0.1f * static_cast<float>(std::sin(6.283185307179586 * kTone * static_cast<double>(k) / rate));
    const analysis::Audio audio = RenderBoth(engine, tone, rate);
    double near = 0.0, all = 0.0;
    for (const auto& channel : audio.channels) {
        const std::span<const float> held(channel.data() + 6 * rate, channel.size() - 6 * rate);
        const analysis::PowerSpectrum spectrum = analysis::MeasurePowerSpectrum(held, rate);
        const std::size_t low = spectrum.Bin(kTone * std::pow(2.0, -10.0 / 1200.0));
        const std::size_t high = spectrum.Bin(kTone * std::pow(2.0, 10.0 / 1200.0));
        for (std::size_t k = 1; k < spectrum.power.size(); ++k) {
            all += spectrum.power[k];
            if (k >= low && k <= high)
                near += spectrum.power[k];
        }
    }
    return near / all;
}

} // namespace corvalen::test
