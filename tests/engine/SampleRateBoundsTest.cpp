/*
 * Checks that delay reads stay within their buffers at sample rates across the supported range,
 * whatever values the parameters are given. One helper takes an Inspect snapshot and compares the
 * tuned lengths with the sizes of the lines they read; the sweep calls it after construction and
 * again after each set. Two further tests pin the tap line's size and run noise through rooms that
 * have just been resized.
 */
#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace corvalen;
using namespace corvalen::test;

namespace {

// Every distance the signal path reads must lie in 1..size of its line.
void ExpectReadsInside(const Corvalen& e, const char* what)
{
    // Each of the four lines has its own buffer, while all four taps share tapLine. A failed
    // ASSERT here returns from this helper alone, so the caller's sweep goes on.
    const Inspection v = e.Inspect();
    for (int i = 0; i < 4; ++i) {
        ASSERT_GE(v.tuned.lineLengths[i], 1) << what;
        ASSERT_LE(v.tuned.lineLengths[i], v.lines[i].size) << what;
        ASSERT_GE(v.tuned.tapLengths[i], 1) << what;
        ASSERT_LE(v.tuned.tapLengths[i], v.tapLine.size) << what;
    }
    ASSERT_GE(v.inputDiffuser.memory.size, 1) << what;
    for (int i = 0; i < 3; ++i) {
        ASSERT_GE(v.leftChain[i].memory.size, 1) << what;
        ASSERT_GE(v.rightChain[i].memory.size, 1) << what;
    }
}

std::vector<std::int32_t> Rates()
{
    std::vector<std::int32_t> rates;
    for (std::int32_t r = Corvalen::kMinSampleRate; r <= Corvalen::kMaxSampleRate; r += 251)
        rates.push_back(r);
    // Where the tap line would have overflowed at 44000 slots.
    for (std::int32_t r : {11025, 22050, 44100, 48000, 88200, 96000, 121659, 121660, 121661, 176400, 192000,
                           352800, 364844, 364845, 384000})
        rates.push_back(r);
    return rates;
}

TEST(SampleRates, NoReadLeavesItsLineForAnyRateAndValue)
{
    const float values[] = {0.0f, 0.05f, 0.5f, 0.999f, 1.0f, 1.5f, -1.0f, 1e30f, -1e30f,
                            std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min()};
    for (std::int32_t rate : Rates()) {
        Corvalen e(rate);
        const std::string at = std::to_string(rate) + " Hz";
        ExpectReadsInside(e, (at + " as built").c_str());
        for (float v : values)
            for (int index = 0; index < 8; ++index) {
                // The engine is kept for the whole sweep at one rate, so each value is also tried
                // beside what earlier steps left in the other parameters.
                e.SetParameterValue(index, v);
                ExpectReadsInside(e, (at + " after a set").c_str());
            }
        ASSERT_GE(e.Inspect().tapLine.size, 44000) << at;
    }
}

TEST(SampleRates, OrdinaryRatesKeepATapLineOf44000)
{
    for (std::int32_t rate : {8000, 44100, 48000, 96000, 121660})
        EXPECT_EQ(Corvalen::TapLineSize(rate), 44000) << rate;
    // The size stays at 44000 up to 121660 Hz and has grown by 121670 Hz.
    EXPECT_GT(Corvalen::TapLineSize(121670), 44000);
}

TEST(SampleRates, LargestRoomAtTheHighestRateProcessesCleanly)
{
    for (std::int32_t rate : {8000, 192000, 384000}) {
        Corvalen e(rate);
        ApplyProgram(e);
        // Going from largest to smallest and back moves the lengths both ways before any audio
        // runs.
        e.SetRoomSize(1.0);
        e.SetRoomSize(0.0);
        e.SetRoomSize(1.0);
        const Stereo out = Process(e, Noise(static_cast<std::size_t>(rate) / 2));
        for (float v : out.left)
            ASSERT_TRUE(std::isfinite(v)) << rate;
    }
}

} // namespace
