/*
 * Checks the engine's inner figures through Inspect: those it is built with at several sound
 * rates, and those that Flush and Clear leave behind. The construction tests read an engine that
 * has processed nothing; most of the others first play noise through it, so that there is
 * something to erase, and compare its state or output with what went before. The two resets are
 * held to different rules: Flush silences the engine with its positions and settings kept, while
 * Clear silences only what the four feedback lines are about to read and leaves dampers, taps and
 * diffusers sounding.
 */
#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace corvalen;
using namespace corvalen::test;

namespace {

TEST(Construction, At44100)
{
    Corvalen e(44100);
    const Inspection v = e.Inspect();
    EXPECT_EQ(v.sampleRate, 44100);
    EXPECT_EQ(v.maxDelay, 38911.765625f);
    EXPECT_EQ(v.largestDelay, 12970.587890625f);
    EXPECT_EQ(v.alpha, 0.9999973893627306);
    // Each line has the same memory whatever length it is tuned to: 39911 is the whole part of
    // maxDelay, 38911, plus 1000. The longest tuned length here, 12970, is the whole part of
    // largestDelay.
    for (const Memory& line : v.lines)
        EXPECT_EQ(line.size, 39911);
    EXPECT_EQ(v.tapLine.size, 44000);
    EXPECT_EQ(v.inputDamper.coefficient, 0.7f);
    for (const Element& damper : v.lineDampers)
        EXPECT_EQ(damper.coefficient, 0.6f);

    const std::int32_t fdnLengths[4] = {12970, 10590, 9171, 8203};
    const float fdnGains[4] = {-0.9665568f, -0.9726087f, -0.9762350f, -0.9787165f};
    const std::int32_t tapLengths[4] = {5322, 3896, 2015, 5};
    const float tapGains[4] = {0.9862022f, 0.9898805f, 0.9947534f, 0.9999869f};
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(v.tuned.lineLengths[j], fdnLengths[j]) << j;
        // Floats just below 1 lie about 6e-8 apart, so 1e-7 lets a gain be one step off the figure
        // written here and no more.
        EXPECT_NEAR(v.tuned.lineGains[j], fdnGains[j], 1e-7) << j;
        EXPECT_EQ(v.tuned.tapLengths[j], tapLengths[j]) << j;
        EXPECT_NEAR(v.tuned.tapGains[j], tapGains[j], 1e-7) << j;
    }

    EXPECT_EQ(v.inputDiffuser.memory.size, 1284);
    EXPECT_EQ(v.inputDiffuser.coefficient, 0.75f);
    const std::int32_t left[3] = {1009, 4184, 1725};
    const std::int32_t right[3] = {801, 3492, 2624};
    const float coefficients[3] = {0.75f, 0.625f, 0.625f};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(v.leftChain[j].memory.size, left[j]) << j;
        EXPECT_EQ(v.leftChain[j].coefficient, coefficients[j]) << j;
        EXPECT_EQ(v.rightChain[j].memory.size, right[j]) << j;
        EXPECT_EQ(v.rightChain[j].coefficient, coefficients[j]) << j;
    }
}

// Each feedback gain is the decay over its own line and each tap gain the
// decay over its own delay, so that every path through the reverb dies
// away at one rate: 60 dB in the reverb time, 60 s as built. The lines take
// alpha rounded to a float, which leaves them 0.46 % short of it, all four
// alike; the taps take the full double and keep it to a few parts in 10^5.
TEST(Construction, EveryLineAndTapDecaysSixtyDecibelsInTheReverbTime)
{
    const Corvalen e(44100);
    const Inspection v = e.Inspect();
    // Solves gain^(seconds * rate / length) = 10^-3, which is 60 dB down. The first tap, 5322
    // frames at 0.9862022, gives 3 * 5322 / (44100 * 0.006034) = 60 s. The magnitude is taken
    // because the feedback gains are negative and have no logarithm.
    const auto seconds = [&](float gain, std::int32_t length) {
        return -3.0 * length / (v.sampleRate * std::log10(std::fabs(gain)));
    };
    const Snapshot& t = v.tuned;
    const double lines = seconds(t.lineGains[0], t.lineLengths[0]);
    // The expected time is 59.724 s. The first line then serves as the measure for all four, held
    // to it far more tightly than to this figure, so one line decaying at its own rate shows.
    EXPECT_NEAR(lines, 60.0 * (1.0 - 0.0046), 0.01);
    for (int j = 0; j < 4; ++j) {
        EXPECT_LT(t.lineGains[j], 0.0f) << j;
        EXPECT_NEAR(seconds(t.lineGains[j], t.lineLengths[j]), lines, 2e-4) << j;
        EXPECT_NEAR(seconds(t.tapGains[j], t.tapLengths[j]), 60.0, 0.002) << j;
    }
}

TEST(Construction, DiffusersFitInsideTheShortestLine)
{
    const Corvalen e(44100);
    const Inspection v = e.Inspect();
    // 1284 + 1009 + 4184 + 1725 = 8202, one frame less than the shortest line's 8203. The right
    // chain, by the sizes checked at this rate above, comes to 8201, so the left is the tighter
    // fit.
    std::int32_t total = v.inputDiffuser.memory.size;
    for (const Element& d : v.leftChain)
        total += d.memory.size;
    EXPECT_EQ(total, 8202);
    EXPECT_LE(total, v.tuned.lineLengths[3]);
}

TEST(Construction, LowestAndHighestSoundRates)
{
    // The diffusers shrink with the rate: the shortest, 801 frames at 44100, would scale to about
    // 1.09 here, and must still hold one whole frame.
    const Corvalen lowest(60);
    const Inspection low = lowest.Inspect();
    std::int32_t smallest = low.inputDiffuser.memory.size;
    for (int j = 0; j < 3; ++j)
        smallest = std::min({smallest, low.leftChain[j].memory.size, low.rightChain[j].memory.size});
    EXPECT_EQ(smallest, 1);

    // The longest tap grows from 5322 frames at 44100 to 44000, the very size the tap line has at
    // that rate. A tap longer than its line would have no sample to read.
    const Corvalen highest(364844);
    const Inspection high = highest.Inspect();
    EXPECT_EQ(high.tuned.tapLengths[0], 44000);
    EXPECT_LE(high.tuned.tapLengths[0], high.tapLine.size);
}

// What a host reads back is what the dampers apply, before any set as
// after one: Damp is the feedback dampers' coefficient, Input BW the
// complement of the input damper's.
TEST(Construction, ReadBackIsWhatTheDampersApply)
{
    Corvalen e(44100);
    // The sets come at the end of a round, so round 0 reads the values as built and round 1 those
    // set to 0.25 and 0.9.
    for (int round = 0; round < 2; ++round) {
        const Inspection v = e.Inspect();
        for (const Element& damper : v.lineDampers)
            EXPECT_EQ(e.GetParameterValue(2), damper.coefficient) << round;
        EXPECT_EQ(1.0f - e.GetParameterValue(3), v.inputDamper.coefficient) << round;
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
    // With silence going in, the dry path adds nothing, so whatever comes out could only be left
    // over from before the Flush.
    const Stereo silent(30000);
    const Stereo out = Process(e, silent);
    EXPECT_TRUE(SameBits(out, silent));
}

TEST(Flush, KeepsPositionsAndSettings)
{
    Corvalen e(44100);
    ApplyProgram(e);
    // An uneven number of frames moves the heads off their start, so a Flush that put them back
    // would be noticed.
    Process(e, Noise(777));
    const Inspection before = e.Inspect();
    e.Flush();
    const Inspection after = e.Inspect();
    EXPECT_EQ(after.lines[0].position, before.lines[0].position);
    EXPECT_EQ(after.tapLine.position, before.tapLine.position);
    EXPECT_EQ(after.leftChain[1].memory.position, before.leftChain[1].memory.position);
    EXPECT_EQ(after.tuned.lineGains[1], before.tuned.lineGains[1]);
    EXPECT_EQ(after.alpha, before.alpha);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(after.lineDampers[j].memory.values[0], 0.0f);
        // Every 97th distance over the line's whole memory, beyond its tuned length too: a later,
        // longer tuning would reach what was left there.
        for (std::int32_t d = 1; d <= after.lines[j].size; d += 97)
            ASSERT_EQ(after.lines[j].Behind(d), 0.0f);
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

TEST(Clear, ZerosWhatEachLineReadsNextAndNothingElse)
{
    Corvalen e(44100);
    ApplyProgram(e);
    // More frames than the 39911 a line holds, so each line has been written all the way round and
    // the survivors checked below are signal, not untouched zeros.
    Process(e, Noise(50000));

    const Inspection before = e.Inspect();
    // Copied out before Clear changes the lines. Index i holds what lay at distance i + 1.
    std::vector<std::vector<float>> lines(4);
    for (int j = 0; j < 4; ++j)
        for (std::int32_t d = 1; d <= before.lines[j].size; ++d)
            lines[j].push_back(before.lines[j].Behind(d));
    const float damperState = before.lineDampers[0].memory.values[0];
    const std::int32_t tapPosition = before.tapLine.position;
    const float tapValue = before.tapLine.Behind(100);
    const float diffuserValue = before.leftChain[0].memory.values[3];

    e.Clear();
    const Inspection after = e.Inspect();
    for (int j = 0; j < 4; ++j) {
        const Memory& line = after.lines[j];
        const std::int32_t length = after.tuned.lineLengths[j];
        // The signal path reads distance `length` next, then the one after...
        for (std::int32_t k = 0; k < length; ++k)
            ASSERT_EQ(line.Behind(length - k), 0.0f) << j << " " << k;
        // ...and the older contents moved back by `length` but survived.
        for (std::int32_t d = length + 1; d <= line.size; d += 53)
            ASSERT_EQ(line.Behind(d), lines[j][d - length - 1]) << j << " " << d;
    }
    // Unlike after a Flush, the damper keeps its state and the tap line and diffusers their
    // contents, so sound already past the lines still plays out.
    EXPECT_EQ(after.lineDampers[0].memory.values[0], damperState);
    EXPECT_EQ(after.tapLine.position, tapPosition);
    EXPECT_EQ(after.tapLine.Behind(100), tapValue);
    EXPECT_EQ(after.leftChain[0].memory.values[3], diffuserValue);
}

} // namespace
