/*
 * Builds a four second stereo phrase by adding decaying sines and noise bursts into a silent
 * buffer. Each sound computes its samples one by one and mixes them in through a single panning
 * helper, so overlapping sounds simply sum. The snare and the hats draw from one noise generator
 * with a fixed seed, so the order in which they are called decides which noise each one gets.
 */
#include "cli/DrySignal.h"

#include "cli/WhiteNoise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvalen::cli {

namespace {

constexpr double kSeconds = 4.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// pan 0 is left, 1 right, at equal power.
void Add(analysis::Audio& audio, std::size_t frame, double value, double pan)
{
    // Samples past the end are dropped, so a sound placed late is cut short instead of writing
    // outside the buffer.
    if (frame >= audio.Frames())
        return;
    // The squares of the two gains add up to 1 at any pan; the centre, 0.5, gives each side about
    // 0.707.
    audio.channels[0][frame] += static_cast<float>(value * std::cos(pan * std::numbers::pi / 2));
    audio.channels[1][frame] += static_cast<float>(value * std::sin(pan * std::numbers::pi / 2));
}

// A pitch drop from 140 to 50 Hz under a fast decay.
void Kick(analysis::Audio& audio, double at, double pan)
{
    const double rate = audio.sampleRate;
    double phase = 0.0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(0.4 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        // The phase is summed sample by sample because the pitch moves; multiplying the current
        // pitch by t would bend the sweep. It starts at 50 + 90 = 140 Hz and is near 83 Hz after
        // 40 ms.
        phase += kTwoPi * (50.0 + 90.0 * std::exp(-t / 0.04)) / rate;
        Add(audio, static_cast<std::size_t>(at * rate) + n, 0.8 * std::exp(-t / 0.12) * std::sin(phase), pan);
    }
}

// A noise burst, brightened by a first difference, over a 190 Hz body.
void Snare(analysis::Audio& audio, double at, double pan, WhiteNoise& noise)
{
    const double rate = audio.sampleRate;
    double previous = 0.0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(0.3 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double white = noise.Next();
        // Taking off 0.6 of the last sample leaves a gain of 0.4 at 0 Hz and 1.6 at half the
        // sample rate.
        const double bright = white - 0.6 * previous;
        previous = white;
        const double body = std::sin(kTwoPi * 190.0 * t) * std::exp(-t / 0.05);
        Add(audio, static_cast<std::size_t>(at * rate) + n, 0.35 * bright * std::exp(-t / 0.07) + 0.3 * body, pan);
    }
}

// A click of high noise, a few milliseconds long.
void Hat(analysis::Audio& audio, double at, double pan, WhiteNoise& noise)
{
    const double rate = audio.sampleRate;
    double previous = 0.0;
    for (std::size_t n = 0; n < static_cast<std::size_t>(0.06 * rate); ++n) {
        const double t = static_cast<double>(n) / rate;
        const double white = noise.Next();
        // The full difference removes 0 Hz altogether, so this is thinner than the snare's noise.
        Add(audio, static_cast<std::size_t>(at * rate) + n, 0.25 * (white - previous) * std::exp(-t / 0.012), pan);
        previous = white;
    }
}

// A major seventh chord on C, four voices spread across the stereo field,
// each a few harmonics; held, then released quickly.
void Chord(analysis::Audio& audio, double at, double length)
{
    const double rate = audio.sampleRate;
    const double voices[] = {130.81, 261.63, 329.63, 392.00, 493.88};
    // Paired with voices by index, so the two arrays must keep the same length.
    const double pans[] = {0.5, 0.3, 0.7, 0.4, 0.6};
    // The extra 50 ms is five release time constants, by which the chord is below 1 % of its held
    // level.
    const std::size_t frames = static_cast<std::size_t>((length + 0.05) * rate);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / rate;
        // Rising from zero over 15 ms keeps the chord from starting with a click.
        const double attack = std::min(1.0, t / 0.015);
        const double release = t < length ? 1.0 : std::exp(-(t - length) / 0.01);
        const double envelope = attack * release * (0.55 + 0.45 * std::exp(-t / 0.4));
        for (std::size_t v = 0; v < std::size(voices); ++v) {
            double voice = 0.0;
            // Harmonics weigh 1, 1/4, 1/9 and 1/16, about 1.42 together, so five voices at 0.07
            // stay under 0.5 even if every peak coincides.
            for (int h = 1; h <= 4; ++h)
                voice += std::sin(kTwoPi * voices[v] * h * t) / (h * h);
            Add(audio, static_cast<std::size_t>(at * rate) + n, 0.07 * envelope * voice, pans[v]);
        }
    }
}

} // namespace

analysis::Audio SynthesizeDrySignal(double sampleRate)
{
    analysis::Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(2, std::vector<float>(static_cast<std::size_t>(kSeconds * sampleRate), 0.0f));
    WhiteNoise noise(0x2545F491u);
    const double beat = 0.25;
    for (int step = 0; step < 8; ++step) {
        const double at = 0.1 + step * beat;
        // Kicks fall on steps 0, 4 and 6 and snares on 2 and 6, so both sound at 1.6 s.
        if (step % 4 == 0 || step == 6)
            Kick(audio, at, 0.5);
        if (step % 4 == 2)
            Snare(audio, at, 0.45, noise);
        // Hats sit halfway between steps and alternate between left and right.
        Hat(audio, at + beat / 2, step % 2 ? 0.8 : 0.2, noise);
    }
    // The last hat is over by about 2.04 s, so the chord starts alone. It ends at 3.35 s, leaving
    // 0.65 s of silence.
    Chord(audio, 2.2, 1.1);
    return audio;
}

} // namespace corvalen::cli
