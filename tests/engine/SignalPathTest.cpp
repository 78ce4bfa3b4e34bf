/*
 * Follows samples from the inputs through the guard, the feedback matrix and the reverb to the
 * outputs. Many tests run two engines with equal settings and compare their outputs exactly, so a
 * change in the order of float operations can fail them. Do yields the reverb for one mono sample,
 * while PerformDSPLoop handles stereo blocks and adds the dry signal. The engine carries its state
 * between calls, which is why split blocks have to match one long call.
 */
#include "tests/engine/EngineFixture.h"
#include "engine/FrameMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

using namespace corvalen;
using namespace corvalen::test;

namespace {

TEST(SignalPath, FreshEngineFedSilenceOutputsZero)
{
    Corvalen e(44100);
    const Stereo silent(10000);
    const Stereo out = Process(e, silent);
    EXPECT_TRUE(SameBits(out, silent));
}

TEST(SignalPath, ImpulseAtTheConstructorsSettings)
{
    Corvalen e(44100);
    std::vector<float> yl(12), yr(12);
    for (int n = 0; n < 12; ++n)
        e.Do(n == 0 ? 1.0f : 0.0f, &yl[n], &yr[n]);

    // Only the direct early term has arrived: earlyGain times the output chains.
    EXPECT_EQ(yl[0], 0.0146484375f);
    EXPECT_EQ(yr[0], 0.0146484375f);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(yl[n], 0.0f) << n;
        EXPECT_EQ(yr[n], 0.0f) << n;
    }
    // The shortest tap (5 samples) enters the sum with a negative sign.
    EXPECT_LT(yl[5], 0.0f);
    EXPECT_LT(yr[5], 0.0f);

    // Here the levels and the dry signal come in. The right output is 0.7 x 0.0146484 = 0.0102539;
    // the left adds 0.7 for the dry impulse and gives 0.7102539.
    Corvalen mixed(44100);
    const Stereo out = Process(mixed, Impulse(6, 1.0f, 0.0f));
    EXPECT_NEAR(out.left[0], 0.7102539f, 1e-7);
    EXPECT_NEAR(out.right[0], 0.0102539f, 1e-7);
}

TEST(SignalPath, RightInputEntersAtHalfWeight)
{
    // Full input bandwidth keeps the input damper's tail out of the
    // subnormal range, where halving would no longer be exact.
    Corvalen fromLeft(44100), fromRight(44100);
    for (Corvalen* e : {&fromLeft, &fromRight}) {
        // The dry signal goes to its own channel and is not halved, so it has to be off for the
        // two outputs to differ by a plain factor.
        e->SetDryLevel(0.0);
        e->SetInputBandwidth(1.0);
    }
    const Stereo l = Process(fromLeft, Impulse(30000, 1.0f, 0.0f));
    const Stereo r = Process(fromRight, Impulse(30000, 0.0f, 1.0f));
    int compared = 0;
    for (std::size_t n = 0; n < l.left.size(); ++n) {
        // Multiplying by 0.5 is exact for normal floats, which allows ASSERT_EQ below. Samples
        // under 1e-30 are left out to stay well clear of the subnormal range.
        if (std::fabs(l.left[n]) < 1e-30f || std::fabs(l.right[n]) < 1e-30f)
            continue;
        ASSERT_EQ(r.left[n], 0.5f * l.left[n]) << n;
        ASSERT_EQ(r.right[n], 0.5f * l.right[n]) << n;
        ++compared;
    }
    // Keeps the test from passing because nearly all samples were skipped.
    EXPECT_GT(compared, 15000);
}

struct GuardCase {
    const char* name;
    float mono;
    bool entersReverb;
};

void PrintTo(const GuardCase& c, std::ostream* out)
{
    *out << "mono feed " << Described(c.mono) << (c.entersReverb ? " enters the reverb" : " is kept out");
}

class InputGuard : public testing::TestWithParam<GuardCase> {};

// For a feed that must be kept out, the reference engine gets 0 instead. Equal outputs over 2000
// frames then show that the guard turned the feed into silence and that no trace of it entered the
// delay lines.
TEST_P(InputGuard, ReverbSeesOnlySaneFeeds)
{
    const auto& c = GetParam();
    Corvalen probe(44100), reference(44100);
    for (int n = 0; n < 2000; ++n) {
        float al, ar, bl, br;
        probe.Do(n == 0 ? c.mono : 0.0f, &al, &ar);
        reference.Do(n == 0 && c.entersReverb ? c.mono : 0.0f, &bl, &br);
        ASSERT_EQ(FloatBits(al), FloatBits(bl)) << n;
        ASSERT_EQ(FloatBits(ar), FloatBits(br)) << n;
        ASSERT_TRUE(std::isfinite(al));
    }
}

// Both limits are inclusive. Floats near 100000 are 2^-7 = 0.0078125 apart, so the rows beside it
// are the nearest values outside. At the low end, the smallest normal float passes and the
// subnormal 1e-40 does not.
INSTANTIATE_TEST_SUITE_P(Limits, InputGuard,
    testing::Values(
        GuardCase{"plus_100000_passes", 100000.0f, true},
        GuardCase{"minus_100000_passes", -100000.0f, true},
        GuardCase{"next_float_above_100000", 100000.0078125f, false},
        GuardCase{"next_float_below_minus_100000", -100000.0078125f, false},
        GuardCase{"1e30", 1e30f, false},
        GuardCase{"plus_inf", std::numeric_limits<float>::infinity(), false},
        GuardCase{"minus_inf", -std::numeric_limits<float>::infinity(), false},
        GuardCase{"nan", std::numeric_limits<float>::quiet_NaN(), false},
        GuardCase{"subnormal", 1e-40f, false},
        GuardCase{"smallest_normal", std::numeric_limits<float>::min(), true}), NameField());

// 200000 is over the guard's limit, so the reverb receives nothing and the right output is exactly
// zero. The dry path takes the input ahead of the guard and still carries it at dryGain.
TEST(SignalPath, TooLoudInputStillReachesTheDryTerm)
{
    Corvalen e(44100);
    const Stereo out = Process(e, Impulse(4, 200000.0f, 0.0f));
    EXPECT_EQ(out.left[0], e.Inspect().tuned.dryGain * 200000.0f);
    EXPECT_EQ(out.right[0], 0.0f);
}

// Both channels feed one reverb, where a NaN would circulate through the feedback and spoil all
// later output. With the guard it appears just once, in the left dry signal at frame 100.
TEST(SignalPath, NanOnTheLeftStaysInItsOwnChannel)
{
    Corvalen e(44100);
    ApplyProgram(e);
    Stereo in = Noise(3000);
    in.left[100] = std::numeric_limits<float>::quiet_NaN();
    const Stereo out = Process(e, in);
    EXPECT_TRUE(std::isnan(out.left[100]));
    for (std::size_t n = 0; n < out.left.size(); ++n) {
        ASSERT_TRUE(std::isfinite(out.right[n])) << n;
        if (n != 100) {
            ASSERT_TRUE(std::isfinite(out.left[n])) << n;
        }
    }
}

TEST(FeedbackMatrix, IsTheOrthogonalMix)
{
    // The first four inputs are unit vectors, so their expected outputs are the matrix's columns.
    // All entries are plus or minus 0.5, which makes the results exact. The last case sums each
    // row: 0, 0, 0 and 2.
    const float cases[][2][4] = {
        {{1, 0, 0, 0}, {0.5f, 0.5f, -0.5f, 0.5f}},
        {{0, 1, 0, 0}, {0.5f, -0.5f, 0.5f, 0.5f}},
        {{0, 0, 1, 0}, {-0.5f, -0.5f, -0.5f, 0.5f}},
        {{0, 0, 0, 1}, {-0.5f, 0.5f, 0.5f, 0.5f}},
        {{1, 1, 1, 1}, {0, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        float out[4];
        FeedbackMatrix(c[0], out);
        float inPlace[4] = {c[0][0], c[0][1], c[0][2], c[0][3]};
        // With input and output in the same array, the function has to read all four values before
        // it writes the first.
        FeedbackMatrix(inPlace, inPlace);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out[i], c[1][i]);
            EXPECT_EQ(inPlace[i], c[1][i]);
        }
    }
    // Energy is preserved.
    const float in[4] = {0.3f, -1.2f, 0.7f, 2.5f};
    float out[4];
    FeedbackMatrix(in, out);
    // Both sums come to 8.27: the outputs are about -2.05, 1.65, 0.15 and 1.15. A mix that added
    // energy would work against the decay set in the feedback loop.
    double a = 0, b = 0;
    for (int i = 0; i < 4; ++i) {
        a += double(in[i]) * in[i];
        b += double(out[i]) * out[i];
    }
    EXPECT_NEAR(a, b, 1e-6);
}

TEST(PerformDSPLoop, EqualsDoFrameByFrame)
{
    Corvalen block(44100), frames(44100);
    ApplyProgram(block);
    ApplyProgram(frames);
    const Stereo in = Noise(20000);
    const Stereo a = Process(block, in);
    const Stereo b = FrameByFrame(frames, in);
    EXPECT_TRUE(SameBits(a, b));
}

TEST(PerformDSPLoop, InPlaceEqualsSeparateBuffers)
{
    Corvalen separate(44100), inPlace(44100);
    ApplyProgram(separate);
    ApplyProgram(inPlace);
    const Stereo in = Noise(9000);
    const Stereo expected = Process(separate, in);
    Stereo buffer = in;
    // The outputs overwrite the inputs here, so each input sample has to be read before its output
    // is stored.
    inPlace.PerformDSPLoop(buffer.left.data(), buffer.right.data(), buffer.left.data(), buffer.right.data(),
                           static_cast<std::int32_t>(buffer.left.size()));
    EXPECT_TRUE(SameBits(buffer, expected));
}

TEST(PerformDSPLoop, SplitBlocksEqualOneCall)
{
    const Stereo in = Noise(12000);
    Corvalen whole(44100);
    ApplyProgram(whole);
    const Stereo expected = Process(whole, in);

    // The split points include an empty first block, a single frame, and a single frame left over
    // at the end (12000 - 11999).
    for (std::size_t m : {0u, 1u, 5u, 64u, 4999u, 11999u}) {
        Corvalen split(44100);
        ApplyProgram(split);
        Stereo out(in.left.size());
        const auto n = in.left.size() - m;
        // A call with no frames comes first and must leave the engine's state as it was.
        split.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 0);
        split.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(),
                             static_cast<std::int32_t>(m));
        split.PerformDSPLoop(in.left.data() + m, in.right.data() + m, out.left.data() + m, out.right.data() + m,
                             static_cast<std::int32_t>(n));
        EXPECT_TRUE(SameBits(out, expected)) << m;
    }
}

TEST(PerformDSPLoop, CountZeroWritesNothing)
{
    Corvalen e(44100);
    // The outputs start at 7 and 9, values that differ from the inputs, so either a stored zero or
    // a copied input would be noticed.
    float l = 1.0f, r = 2.0f, ol = 7.0f, orr = 9.0f;
    e.PerformDSPLoop(&l, &r, &ol, &orr, 0);
    EXPECT_EQ(ol, 7.0f);
    EXPECT_EQ(orr, 9.0f);
    EXPECT_EQ(e.Inspect().tapLine.position, 0);
    EXPECT_EQ(e.Inspect().lines[0].position, 0);
}

TEST(SignalPath, DecaysSixtyDecibelsInTheReverbTime)
{
    // A long, undamped tail: the energy envelope of the late reverb falls
    // at 60 dB per reverb time.
    Corvalen e(44100);
    e.SetRoomSize(0.5);
    e.SetReverbTime(0.12); // about 5.3 s
    e.SetDamping(0.0);
    e.SetInputBandwidth(1.0);
    e.SetDryLevel(0.0);
    e.SetWetLevel(1.0);
    e.SetEarlyLevel(1.0);
    e.SetTailLevel(1.0);
    // Taken from the engine, so the expected slope follows the time it really uses.
    const double seconds = e.Inspect().reverbTime;
    const std::size_t n = static_cast<std::size_t>(44100 * 2.5);
    const Stereo out = Process(e, Impulse(n, 1.0f, 0.0f));
    auto energy = [&](double from, double to) {
        double sum = 0.0;
        for (auto k = static_cast<std::size_t>(from * 44100); k < static_cast<std::size_t>(to * 44100); ++k)
            sum += double(out.left[k]) * out.left[k] + double(out.right[k]) * out.right[k];
        return sum;
    };
    // The two half-second windows start 1.5 s apart. At about 5.28 s per 60 dB, the expected drop
    // is 60 x 1.5 / 5.28, or about 17 dB. Summing over half a second evens out the ripple of
    // single echoes.
    const double dropDb = 10.0 * std::log10(energy(0.5, 1.0) / energy(2.0, 2.5));
    EXPECT_NEAR(dropDb, 60.0 * 1.5 / seconds, 1.5);
}

} // namespace
