/*
 * Checks the engine's sample guard, delay line, damper and diffuser one at a time, without running
 * the whole engine. The guard's table is applied both directly and through a delay line, which
 * ties what a buffer holds to what the guard returns. The other tests feed short sequences or
 * sines and compare outputs, state and write position with values worked out beforehand. These
 * elements carry state from sample to sample, so the order of calls within a test is part of what
 * it checks.
 */
#include "engine/Damper.h"
#include "engine/DelayLine.h"
#include "engine/Diffuser.h"
#include "engine/SanitizeSample.h"
#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

using namespace corvalen;

namespace {

struct SanitizeCase {
    // Becomes part of the test's name through NameField, so it must be unique in the table and
    // hold only letters, digits and underscores.
    const char* name;
    float in;
    std::uint32_t outBits;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SanitizeCase.
void PrintTo(const SanitizeCase& c, std::ostream* out)
{
    char bits[16];
    std::snprintf(bits, sizeof bits, "0x%08X", static_cast<unsigned>(c.outBits));
    *out << corvalen::test::Described(c.in) << " stored as " << bits;
}

class SanitizeSampleTest : public testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeSampleTest, StoresOnlyNormalsAndZeros)
{
    const auto& c = GetParam();
    // Bits are compared because, as floats, -0 equals +0 and a NaN equals nothing.
    EXPECT_EQ(FloatBits(SanitizeSample(c.in)), c.outBits);

    // A line stores exactly what the guard lets through.
    DelayLine line(2);
    line.Write(c.in);
    EXPECT_EQ(FloatBits(line.Read(1)), c.outBits);
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// The table straddles the edge of the normal range: 8388607 is 2^23 - 1, so that multiple of the
// smallest subnormal is 0x007FFFFF and must become 0, while the next float up, 0x00800000, must
// survive.
INSTANTIATE_TEST_SUITE_P(Values, SanitizeSampleTest,
    testing::Values(
        SanitizeCase{"subnormal_1e_minus_40", 1e-40f, 0x00000000u},
        SanitizeCase{"negative_subnormal", -1e-40f, 0x00000000u},
        SanitizeCase{"largest_subnormal", std::numeric_limits<float>::denorm_min() * 8388607.0f, 0x00000000u},
        SanitizeCase{"plus_inf", kInf, 0x00000000u},
        SanitizeCase{"minus_inf", -kInf, 0x00000000u},
        SanitizeCase{"nan", std::numeric_limits<float>::quiet_NaN(), 0x00000000u},
        SanitizeCase{"negative_nan", -std::numeric_limits<float>::quiet_NaN(), 0x00000000u},
        SanitizeCase{"minus_0_keeps_its_sign", -0.0f, 0x80000000u},
        SanitizeCase{"plus_0", 0.0f, 0x00000000u},
        SanitizeCase{"smallest_normal_2_pow_minus_126", std::numeric_limits<float>::min(), 0x00800000u},
        SanitizeCase{"largest_finite", std::numeric_limits<float>::max(), 0x7F7FFFFFu},
        SanitizeCase{"1_0", 1.0f, 0x3F800000u}), corvalen::test::NameField());

TEST(DelayLine, ReadsWhatWasWrittenDistanceWritesAgo)
{
    DelayLine line(4);
    line.Write(1.0f);
    line.Write(2.0f);
    line.Write(3.0f);
    EXPECT_EQ(line.Read(1), 3.0f);
    EXPECT_EQ(line.Read(2), 2.0f);
    EXPECT_EQ(line.Read(3), 1.0f);
    EXPECT_EQ(line.Read(4), 0.0f) << "never written";
    EXPECT_EQ(line.View().position, 3);

    line.Write(4.0f);
    EXPECT_EQ(line.View().position, 0) << "wraps from size - 1 to 0";
    EXPECT_EQ(line.Read(4), 1.0f) << "Read(size) is the slot the next write replaces";
    // The fifth write lands in slot 0 over 1.0, so the oldest value left is 2.0.
    line.Write(5.0f);
    EXPECT_EQ(line.Read(1), 5.0f);
    EXPECT_EQ(line.Read(4), 2.0f);
}

TEST(DelayLine, SizeOneReadsBackTheLastValue)
{
    DelayLine line(1);
    for (float v : {0.25f, -3.0f, 7.5f}) {
        line.Write(v);
        EXPECT_EQ(line.Read(1), v);
        EXPECT_EQ(line.View().position, 0);
    }
}

TEST(DelayLine, ZeroClearsEverySlotAndKeepsIndex)
{
    DelayLine line(5);
    // Eight writes fill all five slots with nonzero values and leave the index at 8 mod 5 = 3,
    // where a reset to 0 would show.
    for (int i = 0; i < 8; ++i)
        line.Write(1.0f + i);
    ASSERT_EQ(line.View().position, 3);
    line.Zero();
    EXPECT_EQ(line.View().position, 3);
    for (int d = 1; d <= 5; ++d)
        EXPECT_EQ(line.Read(d), 0.0f) << d;
    line.Write(9.0f);
    EXPECT_EQ(line.Read(1), 9.0f);
    EXPECT_EQ(line.Read(2), 0.0f);
}

TEST(Damper, SmoothsTowardTheInput)
{
    Damper damper(0.7f);
    // Each output is 0.3 * input + 0.7 * previous output: 0.3, then 0.3 + 0.21 = 0.51, then 0.3 +
    // 0.357 = 0.657.
    EXPECT_NEAR(damper.Process(1.0f), 0.3f, 1e-7);
    EXPECT_NEAR(damper.Process(1.0f), 0.51f, 1e-7);
    EXPECT_NEAR(damper.Process(1.0f), 0.657f, 1e-7);
    // EXPECT_EQ binds its operands by reference, so state is read after Process has updated it.
    EXPECT_EQ(damper.state, damper.Process(1.0f)) << "the output is the state";

    damper.Zero();
    EXPECT_EQ(damper.state, 0.0f);
    EXPECT_EQ(damper.coefficient, 0.7f);
}

TEST(Damper, CoefficientExtremes)
{
    Damper through(0.0f);
    for (float v : {1.0f, -2.5f, 1e-3f})
        EXPECT_EQ(through.Process(v), v) << "coefficient 0 passes the input";

    Damper hold(1.0f);
    hold.state = 0.125f;
    // With 1e30 as input, the slightest leftover input weight would swamp 0.125.
    for (float v : {1.0f, -2.5f, 1e30f})
        EXPECT_EQ(hold.Process(v), 0.125f) << "coefficient 1 holds its state";
}

TEST(Diffuser, ImpulseResponseIsTheAllpassRecursion)
{
    Diffuser diffuser(2, 0.5f);
    // With g = 0.5 the echoes come every 2 samples: g, then 1 - g * g = 0.75, then each the last
    // times -g. These are exact in binary, hence EXPECT_EQ.
    const float expected[] = {0.5f, 0.0f, 0.75f, 0.0f, -0.375f, 0.0f, 0.1875f};
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(diffuser.Process(n == 0 ? 1.0f : 0.0f), expected[n]) << n;
}

TEST(Diffuser, FirstOutputIsCoefficientTimesInput)
{
    for (float g : {0.75f, 0.625f, -0.3f}) {
        Diffuser diffuser(7, g);
        EXPECT_EQ(diffuser.Process(0.8f), g * 0.8f);
    }
}

TEST(Diffuser, PassesEveryFrequencyAtUnitGain)
{
    // An allpass: the steady-state amplitude of a sine is unchanged.
    for (double freq : {0.013, 0.071, 0.23, 0.41}) {
        Diffuser diffuser(37, 0.75f);
        double inEnergy = 0.0, outEnergy = 0.0;
        for (int n = 0; n < 40000; ++n) {
            const float x = static_cast<float>(std::sin(2.0 * 3.14159265358979 * freq * n));
            const float y = diffuser.Process(x);
            // The first half is left out so the start-up transient, which shrinks by 0.75 every 37
            // samples, has died away.
            if (n >= 20000) {
                inEnergy += double(x) * x;
                outEnergy += double(y) * y;
            }
        }
        EXPECT_NEAR(outEnergy / inEnergy, 1.0, 2e-3) << freq;
    }
}

TEST(Diffuser, BufferHoldsOnlySanitizedValues)
{
    Diffuser diffuser(3, 0.5f);
    diffuser.Process(std::numeric_limits<float>::infinity());
    diffuser.Process(std::numeric_limits<float>::quiet_NaN());
    diffuser.Process(1e-40f);
    // Three bad inputs went into a line of 3, so each slot has been written once.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(FloatBits(diffuser.View().memory.values[i]), 0u) << i;
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(diffuser.Process(0.0f), 0.0f);
}

TEST(Diffuser, ZeroKeepsIndex)
{
    Diffuser diffuser(4, 0.75f);
    for (int i = 0; i < 6; ++i)
        diffuser.Process(1.0f);
    diffuser.Zero();
    // Six samples through a line of 4 leave the index at 6 mod 4 = 2.
    EXPECT_EQ(diffuser.View().memory.position, 2);
    // Eight samples go round the line twice, so a slot left uncleared would be heard.
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(diffuser.Process(0.0f), 0.0f);
}

} // namespace
