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

TEST(LevelMeter, WhatAHostFeedsInNeverSticks)
{
    const float cases[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f};
    for (const float bad : cases) {
        LevelMeter meter;
        meter.Prepare(kRate);
        std::vector<float> block(64, 0.0f);
        block[3] = bad;
        meter.Take(block.data(), 64);
        EXPECT_TRUE(std::isfinite(meter.Db())) << bad;
        EXPECT_GE(meter.Db(), 0.0f) << bad;
        std::vector<float> silence(48000, 0.0f);
        for (int s = 0; s < 10; ++s)
            meter.Take(silence.data(), 48000);
        EXPECT_EQ(meter.Db(), LevelMeter::kFloorDb) << bad;
    }
}

} // namespace
} // namespace corvalen
