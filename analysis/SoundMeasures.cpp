/*
 * Gathers one report from a response and its finished decay analysis. Each channel is measured by
 * itself, and its spectrum serves both the channel's DC figure and an octave sum shared by the
 * channels. The comparison of sides and the octave levels wait until the loop has seen the
 * channels.
 */
#include "analysis/SoundMeasures.h"

#include "analysis/Audio.h"
#include "analysis/Coloration.h"
#include "analysis/DecayAnalysis.h"
#include "analysis/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace corvalen::analysis {

SoundReport MeasureSound(const Audio& audio, const DecayReport& decay)
{
    SoundReport report;
    report.bassRatio = BassRatio(decay);
    // Digital silence after the sound changes none of the figures, but would
    // lengthen every spectrum.
    const std::size_t frames = audio.SoundingFrames();
    // Views into the audio's own samples, so each channel must hold at least the sounding frames.
    std::vector<std::span<const float>> sides;
    OctaveEnergy octaves;
    for (const auto& channel : audio.channels) {
        const std::span<const float> side(channel.data(), frames);
        sides.push_back(side);
        ChannelSound sound;
        sound.echoDensity = MeasureEchoDensity(side, audio.sampleRate);
        sound.coloration = MeasureColoration(side, audio.sampleRate);
        const PowerSpectrum spectrum = MeasurePowerSpectrum(side, audio.sampleRate);
        sound.dcUnderMidbandDb = DcUnderMidbandDb(spectrum);
        octaves.Add(spectrum);
        report.channels.push_back(std::move(sound));
    }
    if (sides.size() == 2)
        report.iacc = MeasureIacc(sides[0], sides[1], audio.sampleRate);
    report.octaveLevels = octaves.Levels();
    return report;
}

} // namespace corvalen::analysis
