// Corvalen's own response to an impulse: long enough to measure however
// short the room, cut where the tail rule says, and given up between blocks
// once it is no longer wanted.

#include "analysis/DecayAnalysis.h"
#include "core/Parameters.h"
#include "response/RoomResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace corvalen::response {
namespace {

constexpr double kRate = 44100.0;

// A fresh instance's settings with the room, then the time, set.
Settings Room(float size, float time)
{
    Settings settings = DefaultSettings();
    settings.Set(kRoomSize, NormalizedValue(kRoomSize, size));
    settings.Set(kReverbTime, NormalizedValue(kReverbTime, time));
    return settings;
}

const auto kWanted = [] { return false; };

// A booth falls 100 dB before the analysis's windows fill; its response
// still runs long enough for every figure, broadband and in each band.
TEST(RoomResponse, AShortRoomHasEveryFigure)
{
    Settings booth = Room(3.0f, 0.2f);
    booth.Set(kSmallRooms, 1.0f);
    const auto response = RenderRoomResponse(booth, kRate, ImpulseTail(), kWanted);
    ASSERT_TRUE(response);
    EXPECT_GE(response->Seconds(), analysis::kShortestDecaySeconds);
    const analysis::DecayReport report = analysis::AnalyzeDecay(*response);
    EXPECT_TRUE(report.broadband.edt && report.broadband.t30 && report.c80);
    EXPECT_LT(*report.broadband.t30, 0.3);
    for (const analysis::BandDecay& band : report.bands)
        EXPECT_TRUE(band.edt && band.t30) << band.centreHz << " Hz";
}

// The impulse's own frame, then whole blocks up to the last within the
// range of the peak.
TEST(RoomResponse, EndsWithTheLastBlockWithinTheRange)
{
    for (const double range : {60.0, kImpulseRangeDb}) {
        const auto response = RenderRoomResponse(Room(20.0f, 0.8f), kRate, ImpulseTail(range), kWanted);
        ASSERT_TRUE(response);
        const std::size_t frames = response->Frames();
        ASSERT_EQ((frames - 1) % kBlockFrames, 0u) << range << " dB";
        float peak = 0.0f, last = 0.0f;
        for (const std::vector<float>& channel : response->channels) {
            for (const float y : channel)
                peak = std::max(peak, std::fabs(y));
            for (std::size_t n = frames - kBlockFrames; n < frames; ++n)
                last = std::max(last, std::fabs(channel[n]));
        }
        EXPECT_GE(20.0 * std::log10(last / peak), -range) << range << " dB";
        EXPECT_LT(20.0 * std::log10(last / peak), -range + 6.0) << range << " dB: cut late";
    }
}

TEST(RoomResponse, AStaleMeasurementStopsBetweenBlocks)
{
    int asked = 0;
    const auto response = RenderRoomResponse(Room(250.0f, 40.0f), kRate, ImpulseTail(), [&] { return ++asked > 3; });
    EXPECT_FALSE(response);
    EXPECT_EQ(asked, 4);
}

} // namespace
} // namespace corvalen::response
