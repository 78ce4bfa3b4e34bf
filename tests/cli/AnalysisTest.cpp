// The decay analysis on signals whose answers are known: octave filters
// with their edges where they belong, and noise decaying at a known rate,
// clean or sinking into a noise floor.

#include "analysis/Audio.h"
#include "analysis/BandFilter.h"
#include "analysis/DecayAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

namespace corvalen::cli {
namespace {

double Db(double gain)
{
    return 20.0 * std::log10(gain);
}

TEST(BandFilter, UnityAtTheCentreThreeDbDownAtTheEdgesAndSteepBeyond)
{
    for (const double rate : {44100.0, 48000.0, 96000.0}) {
        for (const double centre : analysis::kOctaveCentres) {
            const analysis::BandFilter filter(centre, rate);
            EXPECT_NEAR(Db(filter.Gain(centre)), 0.0, 0.05) << centre << " Hz at " << rate;
            EXPECT_NEAR(Db(filter.Gain(centre / std::numbers::sqrt2)), -3.01, 0.05) << centre << " Hz at " << rate;
            EXPECT_NEAR(Db(filter.Gain(centre * std::numbers::sqrt2)), -3.01, 0.05) << centre << " Hz at " << rate;
            EXPECT_LT(Db(filter.Gain(centre / 4.0)), -30.0) << centre << " Hz at " << rate;
            EXPECT_LT(Db(filter.Gain(std::min(centre * 4.0, rate * 0.49))), -20.0) << centre << " Hz at " << rate;
        }
    }
    EXPECT_FALSE(analysis::BandFilter::Fits(8000.0, 22050.0));
}

TEST(BandFilter, FiltersAsItsResponseSays)
{
    const double rate = 48000.0;
    const analysis::BandFilter filter(1000.0, rate);
    for (const double hz : {500.0, 1000.0, 1600.0}) {
        std::vector<double> sine(48000);
        for (std::size_t n = 0; n < sine.size(); ++n)
            sine[n] = std::sin(2.0 * std::numbers::pi * hz * n / rate);
        filter.Apply(sine);
        double peak = 0.0;
        for (std::size_t n = sine.size() / 2; n < sine.size(); ++n)
            peak = std::max(peak, std::fabs(sine[n]));
        EXPECT_NEAR(Db(peak), Db(filter.Gain(hz)), 0.05) << hz;
    }
}

// Stereo white noise under an exponential that falls 60 dB in t60, plus
// steady noise at a level below the start.
analysis::Audio DecayingNoise(double rate, double t60, double seconds, double floorDb)
{
    analysis::Audio audio;
    audio.sampleRate = rate;
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 0.3f);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    audio.channels.assign(2, std::vector<float>(frames));
    const double floor = std::pow(10.0, floorDb / 20.0);
    for (std::size_t n = 0; n < frames; ++n) {
        const double envelope = std::pow(10.0, -3.0 * static_cast<double>(n) / rate / t60);
        for (auto& channel : audio.channels)
            channel[n] = static_cast<float>(normal(random) * envelope + normal(random) * floor);
    }
    return audio;
}

struct KnownDecay {
    double t60;
    double floorDb;
};

class DecayOfKnownNoise : public testing::TestWithParam<KnownDecay> {};

void PrintTo(const KnownDecay& known, std::ostream* out)
{
    *out << "T60 " << known.t60 << " s, floor " << known.floorDb << " dB";
}

TEST_P(DecayOfKnownNoise, EveryBandAndBroadbandGiveItsTime)
{
    const KnownDecay known = GetParam();
    const analysis::DecayReport report = analysis::AnalyzeDecay(DecayingNoise(48000.0, known.t60, 2.5 * known.t60, known.floorDb));
    ASSERT_EQ(report.bands.size(), std::size(analysis::kOctaveCentres));
    ASSERT_TRUE(report.broadband.t30.has_value());
    EXPECT_NEAR(*report.broadband.t30, known.t60, 0.03 * known.t60);
    EXPECT_NEAR(*report.broadband.edt, known.t60, 0.05 * known.t60);
    for (const analysis::BandDecay& band : report.bands) {
        ASSERT_TRUE(band.t30.has_value()) << band.centreHz;
        // A decay of band-limited noise is itself random: ISO 3382-2 puts the
        // standard deviation of T30 at 0.55 T / sqrt(B T) for bandwidth B.
        const double bandwidth = band.centreHz / std::numbers::sqrt2;
        const double sigma = 0.55 * known.t60 / std::sqrt(bandwidth * known.t60);
        EXPECT_NEAR(*band.t30, known.t60, std::max(3.0 * sigma, 0.02 * known.t60)) << band.centreHz;
    }
    EXPECT_TRUE(report.notes.empty()) << report.notes.front();
}

INSTANTIATE_TEST_SUITE_P(CleanAndNoisy, DecayOfKnownNoise,
                         testing::Values(KnownDecay{1.0, -200.0}, KnownDecay{2.5, -200.0}, KnownDecay{1.0, -70.0}, KnownDecay{2.0, -65.0}));

TEST(DecayAnalysis, TooLittleDecayAboveTheFloorGivesNoT30AndSaysWhy)
{
    const analysis::DecayReport report = analysis::AnalyzeDecay(DecayingNoise(48000.0, 1.0, 3.0, -40.0));
    EXPECT_FALSE(report.broadband.t30.has_value());
    ASSERT_FALSE(report.notes.empty());
    EXPECT_NE(report.notes.front().find("before it meets noise; T30 needs 45 dB"), std::string::npos) << report.notes.front();
}

// Decays that end before any floor: a small room whose whole response is
// shorter than the analysis's level windows, and a capture cut off 47 dB
// down, as it is and with the digital silence an editor leaves after it.
struct EndingDecay {
    const char* what;
    double t60;
    double seconds;
    double silenceAfter;
};

class DecayThatEnds : public testing::TestWithParam<EndingDecay> {};

TEST_P(DecayThatEnds, IsMeasuredOnWhatItHolds)
{
    const EndingDecay known = GetParam();
    analysis::Audio audio = DecayingNoise(48000.0, known.t60, known.seconds, -200.0);
    for (auto& channel : audio.channels)
        channel.resize(channel.size() + static_cast<std::size_t>(known.silenceAfter * audio.sampleRate), 0.0f);
    const analysis::DecayReport report = analysis::AnalyzeDecay(audio);
    ASSERT_TRUE(report.broadband.t30.has_value()) << (report.notes.empty() ? "" : report.notes.front());
    EXPECT_NEAR(*report.broadband.t30, known.t60, 0.1 * known.t60);
    ASSERT_TRUE(report.broadband.edt.has_value());
    EXPECT_NEAR(*report.broadband.edt, known.t60, 0.1 * known.t60);
    EXPECT_FALSE(report.broadband.meetsNoise);
    EXPECT_TRUE(report.notes.empty()) << report.notes.front();
}

INSTANTIATE_TEST_SUITE_P(ShortAndCut, DecayThatEnds,
                         testing::Values(EndingDecay{"SmallRoom", 0.1, 0.25, 0.0}, EndingDecay{"Booth", 0.2, 0.5, 0.0},
                                         EndingDecay{"CutAt47dB", 0.5, 0.39, 0.0},
                                         EndingDecay{"CutAt47dBThenSilence", 0.5, 0.39, 1.6}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(DecayAnalysis, ADecayCutBeforeT30sRangeSaysHowFarItFell)
{
    // T60 0.5 s cut at 0.25 s: 30 dB, enough for EDT and T20.
    const analysis::DecayReport report = analysis::AnalyzeDecay(DecayingNoise(48000.0, 0.5, 0.25, -200.0));
    EXPECT_FALSE(report.broadband.t30.has_value());
    ASSERT_TRUE(report.broadband.t20.has_value());
    EXPECT_NEAR(*report.broadband.t20, 0.5, 0.05);
    EXPECT_NEAR(report.broadband.rangeDb, 30.0, 2.0);
    ASSERT_FALSE(report.notes.empty());
    char expected[80];
    std::snprintf(expected, sizeof expected, "falls only %.0f dB before it ends; T30 needs 35 dB", report.broadband.rangeDb);
    EXPECT_NE(report.notes.front().find(expected), std::string::npos) << report.notes.front();
}

TEST(DecayAnalysis, TwoSlopesAreCalledCurved)
{
    analysis::Audio fast = DecayingNoise(48000.0, 0.5, 4.0, -200.0);
    const analysis::Audio slow = DecayingNoise(48000.0, 3.0, 4.0, -200.0);
    // The slow decay 25 dB down: it takes over once the fast one has fallen.
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t n = 0; n < fast.Frames(); ++n)
            fast.channels[c][n] += 0.056f * slow.channels[c][n];
    const analysis::DecayReport report = analysis::AnalyzeDecay(fast);
    ASSERT_TRUE(report.broadband.t30 && report.broadband.edt);
    EXPECT_GT(*report.broadband.t30, 1.3 * *report.broadband.edt);
    EXPECT_FALSE(report.notes.empty());
}

TEST(DecayAnalysis, PeakOnsetAndClarity)
{
    analysis::Audio audio;
    audio.sampleRate = 10000.0;
    audio.channels.assign(1, std::vector<float>(10000, 0.0f));
    audio.channels[0][100] = 0.5f;  // direct sound at 10 ms
    audio.channels[0][700] = 0.25f; // 60 ms after it: early for C80, late for C50
    audio.channels[0][2000] = 0.25f;
    const analysis::DecayReport report = analysis::AnalyzeDecay(audio);
    EXPECT_NEAR(report.peakDb, -6.02, 0.01);
    EXPECT_DOUBLE_EQ(report.onsetTime, 0.01);
    EXPECT_NEAR(*report.c80, 10.0 * std::log10((0.25 + 0.0625) / 0.0625), 1e-6);
    EXPECT_NEAR(*report.c50, 10.0 * std::log10(0.25 / 0.125), 1e-6);
}

} // namespace
} // namespace corvalen::cli
