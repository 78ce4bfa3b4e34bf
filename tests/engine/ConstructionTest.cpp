#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace corvalen;
using namespace corvalen::test;

namespace {

TEST(Construction, At44100)
{
    Corvalen e(44100);
    EXPECT_EQ(e.sampleRate, 44100);
    EXPECT_EQ(e.maxDelay, 38911.765625f);
    EXPECT_EQ(e.largestDelay, 12970.587890625f);
    EXPECT_EQ(e.alpha, 0.9999973893627306);
    for (auto& line : e.fdnDelays)
        EXPECT_EQ(line->size, 39911);
    EXPECT_EQ(e.tapDelay->size, 44000);
    EXPECT_EQ(e.inputDamper->coefficient, 0.7f);
    for (auto& damper : e.fdnDampers)
        EXPECT_EQ(damper->coefficient, 0.6f);

    const std::int32_t fdnLengths[4] = {12970, 10590, 9171, 8203};
    const float fdnGains[4] = {-0.9665568f, -0.9726087f, -0.9762350f, -0.9787165f};
    const std::int32_t tapLengths[4] = {5322, 3896, 2015, 5};
    const float tapGains[4] = {0.9862022f, 0.9898805f, 0.9947534f, 0.9999869f};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(e.fdnLengths[j], fdnLengths[j]) << j;
        EXPECT_NEAR(e.fdnGains[j], fdnGains[j], 1e-7) << j;
        EXPECT_EQ(e.tapLengths[j], tapLengths[j]) << j;
        EXPECT_NEAR(e.tapGains[j], tapGains[j], 1e-7) << j;
    }

    const std::int32_t left[4] = {1284, 1009, 4184, 1725};
    const std::int32_t right[4] = {0, 801, 3492, 2624};
    const float coefficients[4] = {0.75f, 0.75f, 0.625f, 0.625f};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(e.leftDiffusers[j]->size, left[j]) << j;
        EXPECT_EQ(e.leftDiffusers[j]->coefficient, coefficients[j]) << j;
    }
    EXPECT_EQ(e.rightDiffusers[0], nullptr);
    for (int j = 1; j < 4; ++j) {
        EXPECT_EQ(e.rightDiffusers[j]->size, right[j]) << j;
        EXPECT_EQ(e.rightDiffusers[j]->coefficient, coefficients[j]) << j;
    }
}

// Each feedback gain is the decay over its own line and each tap gain the
// decay over its own delay, so that every path through the reverb dies
// away at one rate: 60 dB in the reverb time, 60 s as built. The lines take
// alpha rounded to a float, which leaves them 0.46 % short of it, all four
// alike; the taps take the full double and keep it to a few parts in 10^5.
TEST(Construction, EveryLineAndTapDecaysSixtyDecibelsInTheReverbTime)
{
    Corvalen e(44100);
    const auto seconds = [&](float gain, std::int32_t length) {
        return -3.0 * length / (e.sampleRate * std::log10(std::fabs(gain)));
    };
    const double lines = seconds(e.fdnGains[0], e.fdnLengths[0]);
    EXPECT_NEAR(lines, 60.0 * (1.0 - 0.0046), 0.01);
    for (int j = 0; j < 4; ++j) {
        EXPECT_LT(e.fdnGains[j], 0.0f) << j;
        EXPECT_NEAR(seconds(e.fdnGains[j], e.fdnLengths[j]), lines, 2e-4) << j;
        EXPECT_NEAR(seconds(e.tapGains[j], e.tapLengths[j]), 60.0, 0.002) << j;
    }
}

TEST(Construction, LeftDiffusersFitInsideTheShortestLine)
{
    Corvalen e(44100);
    std::int32_t total = 0;
    for (auto& d : e.leftDiffusers)
        total += d->size;
    EXPECT_EQ(total, 8202);
    EXPECT_LE(total, e.fdnLengths[3]);
}

TEST(Construction, LowestAndHighestSoundRates)
{
    Corvalen low(60);
    std::int32_t smallest = low.leftDiffusers[0]->size;
    for (int j = 1; j < 4; ++j)
        smallest = std::min({smallest, low.leftDiffusers[j]->size, low.rightDiffusers[j]->size});
    EXPECT_EQ(smallest, 1);

    Corvalen high(364844);
    EXPECT_EQ(high.tapLengths[0], 44000);
    EXPECT_LE(high.tapLengths[0], high.tapDelay->size);
}

// What a host reads back is what the dampers apply, before any set as
// after one: Damp is the feedback dampers' coefficient, Input BW the
// complement of the input damper's.
TEST(Construction, ReadBackIsWhatTheDampersApply)
{
    Corvalen e(44100);
    for (int round = 0; round < 2; ++round) {
        for (const auto& damper : e.fdnDampers)
            EXPECT_EQ(e.GetParameterValue(2), damper->coefficient) << round;
        EXPECT_EQ(1.0f - e.GetParameterValue(3), e.inputDamper->coefficient) << round;
        e.SetDamping(0.25);
        e.SetInputBandwidth(0.9);
    }
}

TEST(Flush, SilenceAfterFlushIsExactlyZero)
{
    Corvalen e(44100);
    ApplyProgram(e);
    Process(e, Noise(20000));
    e.Flush();
    const Stereo silent(30000);
    const Stereo out = Process(e, silent);
    EXPECT_TRUE(SameBits(out, silent));
}

TEST(Flush, KeepsPositionsAndSettings)
{
    Corvalen e(44100);
    ApplyProgram(e);
    Process(e, Noise(777));
    const std::int32_t lineIndex = e.fdnDelays[0]->index;
    const std::int32_t tapIndex = e.tapDelay->index;
    const std::int32_t diffuserIndex = e.leftDiffusers[2]->index;
    const float gain = e.fdnGains[1];
    const double alpha = e.alpha;
    e.Flush();
    EXPECT_EQ(e.fdnDelays[0]->index, lineIndex);
    EXPECT_EQ(e.tapDelay->index, tapIndex);
    EXPECT_EQ(e.leftDiffusers[2]->index, diffuserIndex);
    EXPECT_EQ(e.fdnGains[1], gain);
    EXPECT_EQ(e.alpha, alpha);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(e.fdnDampers[j]->state, 0.0f);
        for (std::int32_t d = 1; d <= e.fdnDelays[j]->size; d += 97)
            ASSERT_EQ(e.fdnDelays[j]->Read(d), 0.0f);
    }
}

TEST(Flush, OnAFreshEngineChangesNothingAudible)
{
    Corvalen fresh(44100), flushed(44100);
    ApplyProgram(fresh);
    ApplyProgram(flushed);
    flushed.Flush();
    const Stereo in = Noise(5000);
    const Stereo a = Process(fresh, in);
    const Stereo b = Process(flushed, in);
    EXPECT_TRUE(SameBits(a, b));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fresh.GetParameterValue(i), flushed.GetParameterValue(i));
}

TEST(Clear, ZerosTheStretchReadNextAndNothingElse)
{
    Corvalen e(44100);
    ApplyProgram(e);
    Process(e, Noise(50000));

    std::vector<std::vector<float>> lines(4);
    for (int j = 0; j < 4; ++j)
        for (std::int32_t d = 1; d <= e.fdnDelays[j]->size; ++d)
            lines[j].push_back(e.fdnDelays[j]->Read(d));
    const float damperState = e.fdnDampers[0]->state;
    const std::int32_t tapIndex = e.tapDelay->index;
    const float tapValue = e.tapDelay->Read(100);
    const float diffuserValue = e.leftDiffusers[1]->buffer[3];

    e.Clear();
    for (int j = 0; j < 4; ++j) {
        const auto& line = *e.fdnDelays[j];
        const std::int32_t length = e.fdnLengths[j];
        // The signal path reads distance `length` next, then the one after...
        for (std::int32_t k = 0; k < length; ++k)
            ASSERT_EQ(line.Read(length - k), 0.0f) << j << " " << k;
        // ...and the older contents moved back by `length` but survived.
        for (std::int32_t d = length + 1; d <= line.size; d += 53)
            ASSERT_EQ(line.Read(d), lines[j][d - length - 1]) << j << " " << d;
    }
    EXPECT_EQ(e.fdnDampers[0]->state, damperState);
    EXPECT_EQ(e.tapDelay->index, tapIndex);
    EXPECT_EQ(e.tapDelay->Read(100), tapValue);
    EXPECT_EQ(e.leftDiffusers[1]->buffer[3], diffuserValue);
}

} // namespace
