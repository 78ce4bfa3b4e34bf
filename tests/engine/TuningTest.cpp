/*
 * Checks how settings become the numbers an engine runs on, and that odd input cannot upset them.
 * A typical test builds a Corvalen at 44100 Hz, calls setters, then reads the derived lengths,
 * gains and coefficients through Inspect() and the stored parameter through GetParameterValue().
 * The two are compared separately because a stored value may lie outside the range the engine
 * uses. Order of setter calls matters in places, since the tap gains follow a room change but not
 * a change of reverb time. The last test repeats the tuning under other FPU rounding modes and
 * expects identical bits.
 */
#include "tests/engine/EngineFixture.h"
#include "engine/FpMode.h"
#include "tests/common/HostFpMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

using namespace corvalen;
using namespace corvalen::test;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One setting and the tuning it must give at 44100 Hz. The room is 300 times the squared value,
// held between 1 and 300 m: 0.5 gives 75, while 0.05 would give 0.75 and is raised to 1.
struct RoomCase {
    double value;
    float roomSize;
    // In frames, before rounding: 129.654 for each metre, so 75 m gives 9724.05 and a first line
    // of 9724.
    float largestDelay;
    std::int32_t fdnLengths[4];
    // The last tap stays at 5 frames in every case below, whatever the room.
    std::int32_t tapLengths[4];
};

// GoogleTest finds this by argument-dependent lookup and prints it when a case fails, so it must
// stay in the same namespace as RoomCase.
void PrintTo(const RoomCase& c, std::ostream* out)
{
    *out << "Size " << c.value << ": a room of " << c.roomSize << " m, lines of";
    for (std::int32_t length : c.fdnLengths)
        *out << " " << length;
    *out << ", taps of";
    for (std::int32_t length : c.tapLengths)
        *out << " " << length;
}

class RoomSize : public testing::TestWithParam<RoomCase> {};

TEST_P(RoomSize, SetsLengthsFromTheSquaredValue)
{
    const auto& c = GetParam();
    Corvalen e(44100);
    e.SetRoomSize(c.value);
    // The parameter reads back as it was set: 1.5 stays 1.5 although the room stops at 300 m.
    EXPECT_EQ(e.GetParameterValue(0), static_cast<float>(c.value)) << "kept unclamped";
    const Inspection view = e.Inspect();
    EXPECT_EQ(view.roomSize, c.roomSize);
    EXPECT_NEAR(view.largestDelay, c.largestDelay, 0.01);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view.tuned.lineLengths[i], c.fdnLengths[i]) << i;
        EXPECT_EQ(view.tuned.tapLengths[i], c.tapLengths[i]) << i;
        // The gains are raised from alpha at float precision, so the expected value narrows it
        // first and only then computes in double.
        const double a = static_cast<float>(view.alpha);
        // Each feedback gain is alpha to the power of its line's length, negated, so that longer
        // lines lose more on each pass and all decay at the same rate.
        EXPECT_FLOAT_EQ(view.tuned.lineGains[i], static_cast<float>(-std::pow(a, view.tuned.lineLengths[i]))) << i;
        EXPECT_LT(view.tuned.lineGains[i], 0.0f);
    }
}

// Negative values repeat the positive results because of the square. GoogleTest needs a distinct
// name for each case, so values added here must not map to the same name.
INSTANTIATE_TEST_SUITE_P(At44100, RoomSize,
    testing::Values(
        RoomCase{0.0, 1.0f, 129.654f, {130, 106, 92, 82}, {58, 44, 25, 5}},
        RoomCase{0.5, 75.0f, 9724.05f, {9724, 7940, 6876, 6150}, {3992, 2922, 1512, 5}},
        RoomCase{-0.5, 75.0f, 9724.05f, {9724, 7940, 6876, 6150}, {3992, 2922, 1512, 5}},
        RoomCase{1.0, 300.0f, 38896.2f, {38896, 31758, 27504, 24600}, {15952, 11674, 6034, 5}},
        RoomCase{1.5, 300.0f, 38896.2f, {38896, 31758, 27504, 24600}, {15952, 11674, 6034, 5}},
        RoomCase{1e30, 300.0f, 38896.2f, {38896, 31758, 27504, 24600}, {15952, 11674, 6034, 5}},
        RoomCase{0.05, 1.0f, 129.654f, {130, 106, 92, 82}, {58, 44, 25, 5}}),
    [](const testing::TestParamInfo<RoomCase>& info) { return NumberName(info.param.value); });

// Infinity does not clamp to the largest room here, unlike the finite 1e30 above, which gives 300
// m.
TEST(RoomSize, NonFiniteGivesTheSmallestRoom)
{
    for (double v : {kNaN, kInf, -kInf}) {
        Corvalen e(44100);
        e.SetRoomSize(v);
        const Inspection view = e.Inspect();
        EXPECT_EQ(view.roomSize, 1.0f) << v;
        EXPECT_EQ(view.tuned.lineLengths[0], 130) << v;
    }
}

TEST(RoomSize, DiffersFromConstructionFormulas)
{
    Corvalen e(44100);
    // The root undoes the squaring: 300 times 100/300 is a 100 m room, and 100 times 129.654 is
    // 12965.4 frames.
    e.SetRoomSize(std::sqrt(100.0 / 300.0));
    const Inspection view = e.Inspect();
    EXPECT_NEAR(view.roomSize, 100.0f, 1e-4);
    EXPECT_NEAR(view.largestDelay, 12965.4f, 0.05);
    EXPECT_EQ(view.tuned.lineLengths[0], 12965);
}

TEST(ReverbTime, MapsTheSquaredValue)
{
    // Seconds are 0.1 plus 359.9 times the squared value, with the value's size limited to 1: 0.1
    // gives 0.1 + 3.599 = 3.699, and 2.0 gives 360.
    const struct {
        double value;
        float seconds;
    } cases[] = {{0.0, 0.1f}, {0.1, 3.699f}, {0.5, 90.075f}, {1.0, 360.0f}, {-1.0, 360.0f}, {2.0, 360.0f}};
    for (const auto& c : cases) {
        Corvalen e(44100);
        e.SetReverbTime(c.value);
        const Inspection view = e.Inspect();
        EXPECT_FLOAT_EQ(view.reverbTime, c.seconds) << c.value;
        EXPECT_EQ(e.GetParameterValue(1), static_cast<float>(c.value));
        // alpha takes the amplitude down 60 dB over the reverb time, as
        // closely as a float near 1 can say it.
        EXPECT_NEAR(view.alpha, std::pow(0.001, 1.0 / (44100.0 * view.reverbTime)), 3e-8) << c.value;
    }
}

TEST(ReverbTime, AlphaAndFeedbackGains)
{
    Corvalen e(44100);
    e.SetRoomSize(0.5);
    e.SetReverbTime(0.1);
    const Inspection view = e.Inspect();
    // Compared exactly: this is a float value written out as a double, for the 3.699 s that a
    // setting of 0.1 gives.
    EXPECT_EQ(view.alpha, 0.9999576807022095);
    // Alpha to the power of the 75 m line lengths, negated: 0.99995768 to the 9724th is 0.66264.
    const float gains[4] = {-0.66264f, -0.71461f, -0.74752f, -0.77084f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(view.tuned.lineGains[i], gains[i], 5e-6) << i;
}

// SetReverbTime renews the line gains but not the tap gains, which keep the alpha in force when
// SetRoomSize last ran.
TEST(ReverbTime, TapGainsKeepTheDecayOfTheLastRoomChange)
{
    Corvalen e(44100);
    e.SetRoomSize(0.5);
    e.SetReverbTime(0.1);
    // Tap gains for a 60 s decay, still in place after the reverb time changed: the 3992-frame tap
    // has 0.98959.
    const float sixtySeconds[4] = {0.98959f, 0.99237f, 0.99604f, 0.99999f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(e.Inspect().tuned.tapGains[i], sixtySeconds[i], 5e-6) << i;

    // Setting the same size again must still recompute the taps. A shortcut for unchanged values
    // would break this: the first tap now falls to 0.84456, alpha to the 3992nd.
    e.SetRoomSize(0.5);
    const float renewed[4] = {0.84456f, 0.88368f, 0.93802f, 0.99979f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(e.Inspect().tuned.tapGains[i], renewed[i], 5e-6) << i;
}

TEST(DampingAndBandwidth, AreClampedAndReachTheDampers)
{
    Corvalen e(44100);
    const struct {
        double value;
        float clamped;
    } cases[] = {{1.2, 1.0f}, {-0.3, 0.0f}, {0.25, 0.25f}, {kInf, 1.0f}, {-kInf, 0.0f}};
    // One engine serves all the cases, so each also has to replace what the case before it left.
    for (const auto& c : cases) {
        e.SetDamping(c.value);
        EXPECT_EQ(e.Inspect().damping, c.clamped) << c.value;
        for (const Element& d : e.Inspect().lineDampers)
            EXPECT_EQ(d.coefficient, c.clamped) << c.value;
        e.SetInputBandwidth(c.value);
        EXPECT_EQ(e.Inspect().inputBandwidth, c.clamped) << c.value;
        // The input damper takes the complement of the bandwidth: full bandwidth gives coefficient
        // 0, no damping at all.
        EXPECT_EQ(e.Inspect().inputDamper.coefficient, 1.0f - c.clamped) << c.value;
    }
    e.SetInputBandwidth(0.7);
    EXPECT_EQ(e.Inspect().inputDamper.coefficient, 0.30000001f);
}

TEST(DampingAndBandwidth, LeaveTheStatesAlone)
{
    Corvalen e(44100);
    ApplyProgram(e);
    // Audio runs first so that the dampers have a history to preserve. Clearing it on a parameter
    // change would put a step in the sound.
    Process(e, Noise(3000));
    const float input = e.Inspect().inputDamper.memory.values[0];
    const float line = e.Inspect().lineDampers[2].memory.values[0];
    e.SetDamping(0.9);
    e.SetInputBandwidth(0.1);
    EXPECT_EQ(e.Inspect().inputDamper.memory.values[0], input);
    EXPECT_EQ(e.Inspect().lineDampers[2].memory.values[0], line);
}

TEST(Levels, MapDecibelsLinearlyWithAHardCutAtMinus90)
{
    // Decibels are 90 times the value minus 90, so 0.5 is -45 dB, a gain of 0.0056234. At exactly
    // -90 the gain is 0. With 4e-8 the sum is only 3.6e-6 dB above that, under half a float step
    // there, and rounds to the cut; 1e-7 does not. A tolerance of 0 asks for an exact match.
    const struct {
        double value;
        float gain;
        float tolerance;
    } cases[] = {
        {0.0, 0.0f, 0.0f},         {-0.0, 0.0f, 0.0f},        {1.0, 1.0f, 0.0f},
        {1.5, 1.0f, 0.0f},         {-0.5, 0.0f, 0.0f},        {0.5, 0.0056234f, 1e-7f},
        {0.9, 0.35481f, 1e-5f},    {1e-7, 3.1623e-5f, 1e-9f}, {4e-8, 0.0f, 0.0f},
        {kNaN, 0.0f, 0.0f},        {kInf, 1.0f, 0.0f},        {-kInf, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Corvalen e(44100);
        e.SetDryLevel(c.value);
        e.SetWetLevel(c.value);
        e.SetEarlyLevel(c.value);
        e.SetTailLevel(c.value);
        const Inspection view = e.Inspect();
        for (float gain : {view.tuned.dryGain, view.tuned.wetGain, view.tuned.earlyGain, view.tuned.tailGain}) {
            if (c.tolerance == 0.0f)
                EXPECT_EQ(gain, c.gain) << c.value;
            else
                EXPECT_NEAR(gain, c.gain, c.tolerance) << c.value;
        }
        for (int index : {4, 5, 6, 7}) {
            const float param = e.GetParameterValue(index);
            // NaN never equals itself, so it needs its own check. The levels store it while their
            // gain goes to 0.
            if (std::isnan(c.value))
                EXPECT_TRUE(std::isnan(param));
            else
                EXPECT_EQ(param, static_cast<float>(c.value)) << "kept unclamped";
        }
    }
}

TEST(Levels, NoGainBetweenCutAndMinus90Decibels)
{
    Corvalen e(44100);
    // Zero is stepped over by hand, since multiplying it by 1.37 would loop forever.
    for (float v = 0.0f; v < 1e-6f; v = v == 0.0f ? 1e-9f : v * 1.37f) {
        e.SetWetLevel(v);
        const Inspection view = e.Inspect();
        EXPECT_TRUE(view.tuned.wetGain == 0.0f || view.tuned.wetGain >= 3.1622e-5f) << v;
    }
}

// A non-finite value must not poison the feedback gains or a damper
// state: NaN changes nothing, infinity is the largest value of its sign.
TEST(NonFiniteValues, LeaveTheEngineFiniteAndOtherSettingsAlone)
{
    const struct {
        int index;
        float value;
    } cases[] = {
        {1, std::numeric_limits<float>::quiet_NaN()},
        {1, std::numeric_limits<float>::infinity()},
        {1, -std::numeric_limits<float>::infinity()},
        {2, std::numeric_limits<float>::quiet_NaN()},
        {3, std::numeric_limits<float>::quiet_NaN()},
        {0, std::numeric_limits<float>::quiet_NaN()},
        {4, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const auto& c : cases) {
        Corvalen e(44100);
        ApplyProgram(e);
        float before[8];
        for (int i = 0; i < 8; ++i)
            before[i] = e.GetParameterValue(i);
        e.SetParameterValue(c.index, c.value);
        // The changed parameter is skipped because it may itself read back as non-finite; a NaN
        // there would fail any comparison.
        for (int i = 0; i < 8; ++i)
            if (i != c.index) {
                EXPECT_EQ(e.GetParameterValue(i), before[i]) << c.index << " " << i;
            }
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(std::isfinite(e.Inspect().tuned.lineGains[i])) << c.index;
            EXPECT_TRUE(std::isfinite(e.Inspect().lineDampers[i].coefficient)) << c.index;
        }
        EXPECT_TRUE(std::isfinite(e.Inspect().alpha));
        EXPECT_TRUE(std::isfinite(e.Inspect().inputDamper.coefficient));

        // A NaN that enters a feedback loop never decays, so finite coefficients alone are not
        // enough and audio is run through them. ASSERT ends the whole test at the first bad sample
        // instead of reporting thousands.
        const Stereo out = Process(e, Noise(30000));
        for (std::size_t n = 0; n < out.left.size(); ++n) {
            ASSERT_TRUE(std::isfinite(out.left[n])) << c.index << " " << c.value << " " << n;
            ASSERT_TRUE(std::isfinite(out.right[n])) << c.index << " " << c.value << " " << n;
        }
    }
}

TEST(NonFiniteValues, NanIsIgnoredAndInfinityClamps)
{
    Corvalen e(44100);
    ApplyProgram(e);
    const double alpha = e.Inspect().alpha;
    e.SetReverbTime(kNaN);
    EXPECT_EQ(e.Inspect().alpha, alpha);
    // Unlike the levels, the reverb time drops a NaN altogether: the parameter still reads the
    // program's 0.1.
    EXPECT_EQ(e.GetParameterValue(1), 0.1f);
    e.SetDamping(kNaN);
    EXPECT_EQ(e.Inspect().damping, 0.3f);
    e.SetInputBandwidth(kNaN);
    EXPECT_EQ(e.Inspect().inputBandwidth, 0.7f);

    e.SetReverbTime(kInf);
    EXPECT_EQ(e.Inspect().reverbTime, 360.0f);
    EXPECT_EQ(e.GetParameterValue(1), std::numeric_limits<float>::infinity());
    // Negative infinity also gives the longest time, as the squared value has no sign.
    e.SetReverbTime(-kInf);
    EXPECT_EQ(e.Inspect().reverbTime, 360.0f);
}

} // namespace

#if CORVALEN_TEST_FP_MODE
// A host may leave the FPU rounding toward zero or up; the tuning and the
// display must give the same bits as under the default mode, and hand the
// host its mode back.
TEST(HostFpMode, TuningAndDisplayIgnoreTheHostsRounding)
{
    auto tune = [] {
        auto e = std::make_unique<Corvalen>(48000);
        const float values[8] = {0.37f, 0.113f, 0.3f, 0.71f, 0.9f, 0.1234567f, 0.6f, 1e-30f};
        ApplyProgram(*e, values);
        return e;
    };
    // Built before the loop touches the FPU, so the reference is tuned under the mode the test
    // started in.
    const auto expected = tune();
    for (const std::uint64_t hostMode : test::kOtherRoundings) {
        const std::uint64_t rounding = hostMode;
        // Nothing is asserted until the saved mode is back, so that GoogleTest's own work does not
        // run under the altered rounding.
        const std::uint64_t saved = test::ReadFpMode();
        test::WriteFpMode(hostMode);
        const auto e = tune();
        char text[8][Corvalen::kDisplaySize], want[8][Corvalen::kDisplaySize];
        for (int i = 0; i < 8; ++i)
            e->GetParameterDisplay(i, text[i]);
        // Read before restoring, to show that tuning and display left the host's mode as they
        // found it.
        const std::uint64_t after = test::ReadFpMode();
        test::WriteFpMode(saved);

        EXPECT_EQ(after, hostMode);
        const Inspection underHost = e->Inspect();
        const Inspection reference = expected->Inspect();
        EXPECT_EQ(underHost.alpha, reference.alpha) << rounding;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(underHost.tuned.lineGains[i], reference.tuned.lineGains[i]) << rounding;
            EXPECT_EQ(underHost.tuned.tapGains[i], reference.tuned.tapGains[i]) << rounding;
            EXPECT_EQ(underHost.tuned.lineLengths[i], reference.tuned.lineLengths[i]) << rounding;
        }
        EXPECT_EQ(underHost.tuned.wetGain, reference.tuned.wetGain) << rounding;
        for (int i = 0; i < 8; ++i) {
            // The reference text is made here, under the restored mode, while text[i] was written
            // under the host's.
            expected->GetParameterDisplay(i, want[i]);
            EXPECT_STREQ(text[i], want[i]) << rounding << " " << i;
        }
    }
}
#endif
