#pragma once

// Decay analysis of an impulse response: energy decay curves by Schroeder
// backward integration, broadband and in octave bands 125 Hz to 8 kHz, the
// decay times read off them (EDT, T20, T30), the peak and the early/late
// energy ratios.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::analysis {

struct Audio;

struct BandDecay {
    double centreHz = 0.0; // 0 for broadband
    std::optional<double> edt;
    std::optional<double> t20;
    std::optional<double> t30;
    // How far the level falls before noise or the end of the file: a T30
    // needs 35 dB of it where the decay just ends, 45 where it meets noise.
    double rangeDb = 0.0;
    bool meetsNoise = false;
    // The decay curve in dB from the onset, one point per curveStep seconds.
    std::vector<float> curveDb;
};

struct DecayReport {
    double sampleRate = 0.0;
    int channels = 0;
    double seconds = 0.0;
    double peakDb = 0.0;
    double peakTime = 0.0;
    double onsetTime = 0.0;
    std::optional<double> c50;
    std::optional<double> c80;
    double curveStep = 0.0;
    BandDecay broadband;
    std::vector<BandDecay> bands; // octave bands that fit below Nyquist
    // Peak level in dBFS per curveStep from the onset, for the plot.
    std::vector<float> envelopeDb;
    // Plain statements about curved or short decays, for the reader.
    std::vector<std::string> notes;
};

inline constexpr double kOctaveCentres[] = {125, 250, 500, 1000, 2000, 4000, 8000};

// The level is read in windows of this length, and in shorter ones where
// the decay from its onset holds fewer than kLeastLevelWindows of them: too
// few to tell a decay from a noise floor. A response rendered to be
// measured still runs at least kShortestDecaySeconds past its loudest
// moment, however soon it falls silent, so that its windows stay full.
inline constexpr double kLevelWindowSeconds = 0.02;
inline constexpr int kLeastLevelWindows = 20;
inline constexpr double kShortestDecaySeconds = kLevelWindowSeconds * kLeastLevelWindows;

// What to measure: everything, or the broadband figures alone (EDT, T20,
// T30, C50, C80), for a search that measures hundreds of responses, or
// those and the octave bands up to 1 kHz, for the bass ratio.
enum class DecayDetail { kFull, kBroadband, kLowBands };

DecayReport AnalyzeDecay(const Audio& audio, DecayDetail detail = DecayDetail::kFull);

// How far above the end of its range each figure's evaluation range must
// stay: 10 dB above a noise floor, nothing where the decay just ends.
double RangeMarginDb(const BandDecay& band);

// Runs task(i) for every i below count, in any order and on any threads,
// and returns when all are done: how a caller with threads to spare has the
// octave bands, each measured on its own, measured side by side. The report
// is the same either way.
using ForEach = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;
DecayReport AnalyzeDecay(const Audio& audio, DecayDetail detail, const ForEach& forEach);

// T30 of the 125 and 250 Hz octaves over that of 500 Hz and 1 kHz: above 1
// the lows ring longer, as in a warm hall. None without all four.
std::optional<double> BassRatio(const DecayReport& report);

// Curvature in percent (T30 over T20, minus one): beyond about 10 % the decay
// is not one exponential.
std::optional<double> Curvature(const BandDecay& band);

} // namespace corvalen::analysis
