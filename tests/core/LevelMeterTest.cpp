// A meter's level: a block's peak at once, a steady fall after it, the
// floor at silence, and what a host may feed in read as full scale.

#include "core/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace corvalen {
namespace {

constexpr double kRate = 48000.0;

TEST(LevelMeter, APeakShowsAtOnceAndFallsBackSteadily)
{
    LevelMeter meter;
    meter.Prepare(kRate);
    EXPECT_EQ(meter.Db(), LevelMeter::kFloorDb);
    std::vector<float> block(480, 0.0f);
    block[100] = -0.5f;
    meter.Take(block.data(), 480);
    EXPECT_NEAR(meter.Db(), -6.02, 0.01);
    // A quieter block falls from there, by the rate, not to its own peak.
    std::vector<float> quiet(4800, 0.001f);
    meter.Take(quiet.data(), 4800);
    EXPECT_NEAR(meter.Db(), -6.02 - LevelMeter::kFallDbPerSecond * 0.1, 0.01);
    // A louder one shows at once.
    quiet[7] = 0.9f;
    meter.Take(quiet.data(), 4800);
    EXPECT_NEAR(meter.Db(), 20.0 * std::log10(0.9), 0.01);
    // Silence long enough reaches the floor and stays there.
    std::vector<float> silence(48000, 0.0f);
    for (int s = 0; s < 5; ++s)
        meter.Take(silence.data(), 48000);
    EXPECT_EQ(meter.Db(), LevelMeter::kFloorDb);
    meter.Take(silence.data(), 0);
    EXPECT_EQ(meter.Db(), LevelMeter::kFloorDb);
}

// A block's level is its peak in dB, wherever in the block the peak is and
// however long the block.
TEST(LevelMeter, TheLevelIsThePeakInDecibels)
{
    for (const float peak : {1.0f, 0.5f, 0.999f, 0.1234f, 1e-2f, 3.3e-4f, 4e-5f, 1.5f}) {
        for (const std::int32_t frames : {1, 7, 8, 9, 512, 1001}) {
            LevelMeter meter;
            meter.Prepare(kRate);
            std::vector<float> block(static_cast<std::size_t>(frames), peak / 4.0f);
            block[static_cast<std::size_t>(frames - 1) * 2 / 3] = -peak;
            meter.Take(block.data(), frames);
            EXPECT_NEAR(meter.Db(), 20.0 * std::log10(peak), 1e-3) << peak << " in " << frames;
        }
    }
    LevelMeter meter;
    meter.Prepare(kRate);
    const float quiet[] = {2e-5f, -1e-30f, 0.0f};
    meter.Take(quiet, 3);
    EXPECT_EQ(meter.Db(), LevelMeter::kFloorDb) << "under the floor";
}

TEST(LevelMeter, WhatAHostFeedsInNeverSticks)
{
    // A NaN is passed over; an infinity or a wild value reads as the ceiling.
    const struct {
        float bad;
        float db;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), LevelMeter::kFloorDb},
                 {std::numeric_limits<float>::infinity(), LevelMeter::kCeilingDb},
                 {-1e30f, LevelMeter::kCeilingDb}};
    for (const auto& c : cases) {
        const float bad = c.bad;
        LevelMeter meter;
        meter.Prepare(kRate);
        std::vector<float> block(64, 0.0f);
        block[3] = bad;
        meter.Take(block.data(), 64);
        EXPECT_EQ(meter.Db(), c.db) << bad;
        std::vector<float> silence(48000, 0.0f);
        for (int s = 0; s < 10; ++s)
            meter.Take(silence.data(), 48000);
        EXPECT_EQ(meter.Db(), LevelMeter::kFloorDb) << bad;
    }
}

} // namespace
} // namespace corvalen
