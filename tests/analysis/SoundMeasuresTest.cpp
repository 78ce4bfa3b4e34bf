// The measures of sound on responses whose figures are known: Gaussian
// noise (as dense as echoes get, coloured by nothing), a single echo (as
// sparse as they get, flat in spectrum) and pairs of channels made from one.

#include "analysis/Audio.h"
#include "analysis/Coloration.h"
#include "analysis/DecayAnalysis.h"
#include "analysis/EchoDensity.h"
#include "analysis/Iacc.h"
#include "analysis/SoundMeasures.h"
#include "analysis/Spectrum.h"
#include "analysis/ToneBalance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace corvalen::analysis {
namespace {

constexpr double kRate = 48000.0;

std::size_t Frames(double seconds, double rate = kRate)
{
    return static_cast<std::size_t>(std::lround(seconds * rate));
}

// Gaussian noise from `start` on, falling 60 dB in t60 (none: steady).
std::vector<float> Noise(double seconds, unsigned seed, double t60 = 0.0, double start = 0.0, double rate = kRate)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 0.25);
    std::vector<float> samples(Frames(seconds, rate), 0.0f);
    for (std::size_t n = Frames(start, rate); n < samples.size(); ++n) {
        const double t = static_cast<double>(n) / rate - start;
        samples[n] = static_cast<float>(normal(random) * (t60 > 0.0 ? std::pow(10.0, -3.0 * t / t60) : 1.0));
    }
    return samples;
}

std::vector<float> Echo(double seconds, double at)
{
    std::vector<float> samples(Frames(seconds), 0.0f);
    samples[Frames(at)] = 0.5f;
    return samples;
}

TEST(EchoDensity, NoiseIsDenseFromItsFirstWindowAtAnyRate)
{
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        const EchoDensity density = MeasureEchoDensity(Noise(1.0, 1, 0.5, 0.0, rate), rate);
        ASSERT_FALSE(density.curve.empty()) << rate;
        double mean = 0.0;
        for (const float value : density.curve)
            mean += value;
        mean /= static_cast<double>(density.curve.size());
        EXPECT_NEAR(mean, 1.0, 0.02) << rate;
        EXPECT_NEAR(density.window, kEchoDensityWindowSeconds, 1.0 / rate) << rate;
        ASSERT_TRUE(density.reaches09) << rate;
        ASSERT_TRUE(density.reaches10) << rate;
        EXPECT_LT(*density.reaches09, 0.02) << rate;
        EXPECT_LT(*density.reaches10, 0.05) << rate;
        // The curve's points are where their windows are centred.
        EXPECT_NEAR(density.CentreSeconds(0), 0.01, 1.0 / rate) << rate;
        EXPECT_NEAR(density.CentreSeconds(100), 0.11, 0.0005) << rate;
    }
}

TEST(EchoDensity, ASingleEchoIsOneSampleInAWindowAndSilenceIsNone)
{
    const EchoDensity density = MeasureEchoDensity(Echo(0.5, 0.2), kRate);
    const double alone = 1.0 / (kRate * kEchoDensityWindowSeconds) / std::erfc(1.0 / std::numbers::sqrt2);
    double largest = 0.0;
    for (const float value : density.curve)
        largest = std::max<double>(largest, value);
    EXPECT_NEAR(largest, alone, 1e-6);
    EXPECT_EQ(density.At(0.1), 0.0);
    EXPECT_NEAR(*density.At(0.2), alone, 1e-6);
    EXPECT_FALSE(density.reaches09);
    EXPECT_FALSE(density.reaches10);
    EXPECT_FALSE(density.At(0.499)) << "no window is centred past the end";
}

// Noise after 100 ms of silence: a window reaches 0.9 when about 72 % of it
// holds noise, centred near 104 ms; sparse spikes, a twentieth of a
// window's samples, never do.
TEST(EchoDensity, ReachesDensityWhereTheNoiseBeginsAndNeverOnSparseSpikes)
{
    const EchoDensity late = MeasureEchoDensity(Noise(0.5, 2, 0.0, 0.1), kRate);
    ASSERT_TRUE(late.reaches09);
    EXPECT_GT(*late.reaches09, 0.1);
    EXPECT_LT(*late.reaches09, 0.11);
    ASSERT_TRUE(late.reaches10);
    EXPECT_GT(*late.reaches10, *late.reaches09);

    std::vector<float> spikes(Frames(0.5), 0.0f);
    std::mt19937 random(3);
    for (std::size_t n = 0; n < spikes.size(); n += 20)
        spikes[n] = random() % 2 ? 0.5f : -0.3f;
    const EchoDensity sparse = MeasureEchoDensity(spikes, kRate);
    EXPECT_FALSE(sparse.reaches09);
    EXPECT_LT(*sparse.At(0.25), 0.25);
}

struct ChannelPair {
    const char* name;
    double delaySeconds; // the right side is the left this much later
    float sign;          // and this sign
    bool independent;    // or noise of its own
    double early;        // IACC, 0-80 ms
    double late;         // IACC after 80 ms
    double zeroLag;      // the late correlation at no lag
    double tolerance;
};

class IaccOfPairs : public testing::TestWithParam<ChannelPair> {};

TEST_P(IaccOfPairs, GivesTheCoefficientOfThePair)
{
    const ChannelPair& pair = GetParam();
    const std::vector<float> left = Noise(0.6, 4, 0.4);
    std::vector<float> right(left.size(), 0.0f);
    if (pair.independent)
        right = Noise(0.6, 5, 0.4);
    else
        for (std::size_t n = Frames(pair.delaySeconds); n < right.size(); ++n)
            right[n] = pair.sign * left[n - Frames(pair.delaySeconds)];
    const Iacc iacc = MeasureIacc(left, right, kRate);
    ASSERT_TRUE(iacc.early && iacc.late && iacc.lateZeroLag);
    EXPECT_NEAR(*iacc.early, pair.early, pair.tolerance);
    EXPECT_NEAR(*iacc.late, pair.late, pair.tolerance);
    EXPECT_NEAR(*iacc.lateZeroLag, pair.zeroLag, pair.tolerance);
    EXPECT_LE(*iacc.early, 1.0);
    EXPECT_LE(*iacc.late, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Pairs, IaccOfPairs,
                         testing::Values(ChannelPair{"Identical", 0.0, 1.0f, false, 1.0, 1.0, 1.0, 1e-9},
                                         ChannelPair{"Opposite", 0.0, -1.0f, false, 1.0, 1.0, -1.0, 1e-9},
                                         // Within the millisecond of lag: still one sound, but
                                         // unlike at no lag.
                                         ChannelPair{"HalfAMillisecondApart", 0.0005, 1.0f, false, 1.0, 1.0, 0.0, 0.03},
                                         ChannelPair{"TwoMillisecondsApart", 0.002, 1.0f, false, 0.0, 0.0, 0.0, 0.1},
                                         ChannelPair{"Independent", 0.0, 1.0f, true, 0.0, 0.0, 0.0, 0.08}),
                         [](const testing::TestParamInfo<ChannelPair>& info) { return std::string(info.param.name); });

TEST(Iacc, APartWithNoSoundOnASideHasNone)
{
    const std::vector<float> echo = Echo(0.5, 0.01);
    const Iacc alike = MeasureIacc(echo, echo, kRate);
    EXPECT_NEAR(alike.early.value_or(0.0), 1.0, 1e-12);
    EXPECT_FALSE(alike.late) << "nothing after 80 ms";
    const Iacc oneSide = MeasureIacc(Noise(0.5, 6), std::vector<float>(Frames(0.5), 0.0f), kRate);
    EXPECT_FALSE(oneSide.early);
    EXPECT_FALSE(oneSide.late);
    EXPECT_FALSE(oneSide.lateZeroLag);
}

// Each bin of noise is its smoothing times an exponential variable, whose
// 99th percentile (ln 100) and median (ln 2) lie 8.22 dB apart.
TEST(Coloration, NoiseScoresEightPointTwoAndAFlatEchoNothing)
{
    const double noise = 10.0 * std::log10(std::log(100.0) / std::log(2.0));
    for (const unsigned seed : {7u, 8u, 9u}) {
        const auto decaying = MeasureColoration(Noise(1.0, seed, 1.0), kRate);
        ASSERT_TRUE(decaying) << seed;
        EXPECT_NEAR(*decaying, noise, 0.4) << seed;
    }
    const auto steady = MeasureColoration(Noise(1.0, 10, 0.0, 0.0, 96000.0), 96000.0);
    EXPECT_NEAR(steady.value_or(0.0), noise, 0.4);
    const auto echo = MeasureColoration(Echo(1.0, 0.3), kRate);
    ASSERT_TRUE(echo);
    EXPECT_NEAR(*echo, 0.0, 0.05);
}

// Noise through a comb that feeds back 0.9 of itself every 5 ms: peaks
// every 200 Hz, 25 dB over the notches, the ringing of a small room.
TEST(Coloration, AResonantTailScoresFarAboveNoise)
{
    std::vector<float> ringing = Noise(1.0, 11, 1.0);
    const std::size_t delay = Frames(0.005);
    for (std::size_t n = delay; n < ringing.size(); ++n)
        ringing[n] += 0.9f * ringing[n - delay];
    EXPECT_GT(MeasureColoration(ringing, kRate).value_or(0.0), 12.0);
}

TEST(Coloration, ATailTooShortHasNone)
{
    EXPECT_FALSE(MeasureColoration(Noise(0.25, 12), kRate));
    EXPECT_TRUE(MeasureColoration(Noise(0.35, 12), kRate)) << "measured as far as it goes";
}

TEST(ToneBalance, AnEchoIsFlatAndItsBandsHoldTheirWidths)
{
    for (const double rate : {44100.0, 48000.0}) {
        std::vector<float> echo(Frames(1.0, rate), 0.0f);
        echo[Frames(0.1, rate)] = 0.5f;
        const PowerSpectrum spectrum = MeasurePowerSpectrum(echo, rate);
        EXPECT_NEAR(DcUnderMidbandDb(spectrum).value_or(-1.0), 0.0, 1e-9) << rate;
        OctaveEnergy octaves;
        octaves.Add(spectrum);
        octaves.Add(spectrum);
        const std::vector<BandLevel> levels = octaves.Levels();
        ASSERT_EQ(levels.size(), 7u) << rate;
        for (const BandLevel& level : levels)
            EXPECT_NEAR(level.levelDb, 10.0 * std::log10(level.centreHz / std::numbers::sqrt2 / (rate / 2.0)), 0.05)
                << level.centreHz << " Hz at " << rate;
    }
}

// An echo and its negative a sample later pass no DC at all; with 0.9 of it,
// a hundredth of the power of the band 100 Hz to 10 kHz, where the pair's
// response is |1 - 0.9 exp(-jw)|^2 = 1.81 - 1.8 cos w.
TEST(ToneBalance, TellsHowFarTheDcLiesUnderTheMidband)
{
    const double low = 2.0 * std::numbers::pi * 100.0 / kRate;
    const double high = 2.0 * std::numbers::pi * 10000.0 / kRate;
    const double midband = 1.81 - 1.8 * (std::sin(high) - std::sin(low)) / (high - low);
    std::vector<float> pair(Frames(0.5), 0.0f);
    pair[100] = 1.0f;
    pair[101] = -0.9f;
    EXPECT_NEAR(DcUnderMidbandDb(MeasurePowerSpectrum(pair, kRate)).value_or(0.0), 10.0 * std::log10(midband / 0.01), 0.02);
    pair[101] = -1.0f;
    EXPECT_EQ(DcUnderMidbandDb(MeasurePowerSpectrum(pair, kRate)), kMostDcUnderMidbandDb);
    EXPECT_FALSE(DcUnderMidbandDb(MeasurePowerSpectrum(std::vector<float>(1000, 0.0f), kRate)));
}

TEST(BassRatio, TheLowOctavesT30OverTheMids)
{
    DecayReport report;
    for (const double centre : kOctaveCentres) {
        BandDecay band;
        band.centreHz = centre;
        band.t30 = centre <= 250.0 ? 2.6 : 2.0;
        report.bands.push_back(band);
    }
    EXPECT_NEAR(BassRatio(report).value_or(0.0), 1.3, 1e-12);
    report.bands[0].t30 = 2.0;
    EXPECT_NEAR(BassRatio(report).value_or(0.0), 1.15, 1e-12);
    report.bands[1].t30.reset();
    EXPECT_FALSE(BassRatio(report)) << "one low band is not the lows";
    report.bands.clear();
    EXPECT_FALSE(BassRatio(report));
}

Audio Sound(std::vector<std::vector<float>> channels)
{
    Audio audio;
    audio.sampleRate = kRate;
    audio.channels = std::move(channels);
    return audio;
}

// The whole report on a response after 200 ms of silence: its times from
// the start, silence and all; both sides the same noise, or one side alone.
TEST(SoundMeasures, MeasureFromTheStartWhatEachResponseHas)
{
    const std::vector<float> noise = Noise(1.5, 13, 0.6, 0.2);
    const Audio stereo = Sound({noise, noise});
    const SoundReport both = MeasureSound(stereo, AnalyzeDecay(stereo));
    ASSERT_EQ(both.channels.size(), 2u);
    ASSERT_TRUE(both.iacc);
    EXPECT_FALSE(both.iacc->early) << "the first 80 ms are silent";
    EXPECT_NEAR(both.iacc->late.value_or(0.0), 1.0, 1e-9);
    EXPECT_NEAR(both.bassRatio.value_or(0.0), 1.0, 0.1);
    EXPECT_EQ(both.octaveLevels.size(), 7u);
    for (const ChannelSound& side : both.channels) {
        EXPECT_NEAR(side.echoDensity.reaches09.value_or(1.0), 0.204, 0.004) << "dense from where it starts";
        EXPECT_NEAR(side.coloration.value_or(0.0), 8.2, 0.5);
        // White noise's DC is one more bin of its spectrum.
        EXPECT_LT(std::fabs(side.dcUnderMidbandDb.value_or(100.0)), 20.0);
    }

    Audio mono = Sound({noise});
    mono.channels[0].resize(noise.size() + Frames(1.0), 0.0f);
    const SoundReport one = MeasureSound(mono, AnalyzeDecay(mono));
    ASSERT_EQ(one.channels.size(), 1u);
    EXPECT_FALSE(one.iacc);
    EXPECT_EQ(one.channels[0].echoDensity.reaches09, both.channels[0].echoDensity.reaches09);
    EXPECT_EQ(one.channels[0].coloration, both.channels[0].coloration);
    EXPECT_EQ(one.channels[0].dcUnderMidbandDb, both.channels[0].dcUnderMidbandDb) << "silence after the sound changes nothing";
}

} // namespace
} // namespace corvalen::analysis
