// The dense voice in the smooth mode (that its glides leave no click is
// SmoothMotionTest's, beside the design's voice): the glide gives the same
// bits whatever the host's blocks; it runs only while the voice plays, for
// one smoothing; once it is over the block path runs again, with the bits of
// a voice that never moved wherever the glide left nothing behind; and the
// exact mode still jumps.

#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace corvalen;
using namespace corvalen::test;

namespace {

constexpr std::int32_t kRate = 48000;
constexpr std::int32_t kBlock = 512;

double Size(double metres) { return std::sqrt(metres / 300.0); }

// Program 0 on the dense voice, its lines modulated and its lows shelved.
void Dense(Corvalen& e)
{
    ApplyProgram(e);
    e.SetDense(true);
    e.SetModulation(0.5);
    e.SetBassDecay(1.3);
}

std::uint32_t Next(std::uint32_t& seed) { return seed = seed * 1664525u + 1013904223u; }

// Changes every 1000 frames, inside each other's glides, of Size, Time,
// Damp, the modulation and the lows' decay.
void ChangeAt(Corvalen& e, std::size_t frame)
{
    if (frame == 0 || frame % 1000 != 0)
        return;
    const double k = static_cast<double>(frame / 1000 % 7);
    e.SetRoomSize(0.2 + 0.1 * k);
    e.SetReverbTime(0.1 + 0.05 * k);
    e.SetDamping(0.1 * k);
    e.SetModulation(k / 6.0);
    e.SetBassDecay(0.5 + 0.25 * k);
}

// The glides' bits, whatever blocks the host cuts them into: one block a
// change, random blocks between the changes, and a frame at a time through
// Do, each with the changes at the same frames.
TEST(DenseSmoothing, GlidesGiveTheSameBitsInAnyBlocksAndThroughDo)
{
    const Stereo in = Noise(24000, 3);
    const auto engine = [] {
        auto e = std::make_unique<Corvalen>(kRate, Motion::kSmooth);
        Dense(*e);
        e->SetDryLevel(0.0);
        return e;
    };
    auto whole = engine(), split = engine(), frames = engine();
    Stereo a(in.frames()), b(in.frames()), c(in.frames());
    std::uint32_t seed = 17;
    std::size_t glided = 0;
    for (std::size_t at = 0; at < in.frames(); at += 1000) {
        ChangeAt(*whole, at);
        whole->PerformDSPLoop(&in.left[at], &in.right[at], &a.left[at], &a.right[at], 1000);
        glided += whole->Smoothing() ? 1 : 0;
    }
    for (std::size_t at = 0; at < in.frames();) {
        ChangeAt(*split, at);
        const std::size_t end = (at / 1000 + 1) * 1000;
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(end - at, 1 + Next(seed) % 700));
        split->PerformDSPLoop(&in.left[at], &in.right[at], &b.left[at], &b.right[at], n);
        at += static_cast<std::size_t>(n);
    }
    const float wet = frames->Inspect().tuned.wetGain;
    for (std::size_t at = 0; at < in.frames(); ++at) {
        ChangeAt(*frames, at);
        float yl, yr;
        frames->Do(in.left[at] + 0.5f * in.right[at], &yl, &yr);
        c.left[at] = wet * yl;
        c.right[at] = wet * yr;
    }
    EXPECT_GT(glided, 20u) << "the changes glide";
    EXPECT_TRUE(SameBits(a, b));
    EXPECT_TRUE(SameBits(a, c));
}

struct SettleCase {
    const char* name;
    // What is changed after the first block, and after how many frames
    // what is changed next (during the first glide, where it waits).
    void (*first)(Corvalen&);
    std::int32_t after;
    void (*then)(Corvalen&);
};

void PrintTo(const SettleCase& c, std::ostream* out) { *out << c.name; }

class DenseGlideEnds : public testing::TestWithParam<SettleCase> {};

// A glide over silence leaves the voice silent: from then on the block path
// gives, bit for bit, what a voice held at the final settings all along
// gives (the lines' heads and the modulation's phasors went on as its did),
// in the smooth mode and in the exact one, whose jump never glides.
TEST_P(DenseGlideEnds, ThenTheBlockPathRunsWithTheBitsOfNeverHavingMoved)
{
    const SettleCase& c = GetParam();
    Corvalen moved(kRate, Motion::kSmooth), still(kRate, Motion::kSmooth), exact(kRate, Motion::kExact),
        jumped(kRate, Motion::kExact);
    for (Corvalen* e : {&moved, &still, &exact, &jumped})
        Dense(*e);
    for (Corvalen* e : {&still, &exact}) {
        c.first(*e);
        if (c.then)
            c.then(*e);
    }
    const Stereo silence(static_cast<std::size_t>(moved.SmoothingFrames()) * 3);
    Stereo out(silence.frames());
    const auto play = [&](Corvalen& e, std::size_t from, std::size_t to) {
        e.PerformDSPLoop(&silence.left[from], &silence.right[from], &out.left[from], &out.right[from],
                         static_cast<std::int32_t>(to - from));
    };
    for (Corvalen* e : {&still, &exact})
        play(*e, 0, silence.frames());
    const std::size_t at = kBlock + static_cast<std::size_t>(c.after);
    for (Corvalen* e : {&moved, &jumped}) {
        play(*e, 0, kBlock);
        c.first(*e);
        play(*e, kBlock, at);
        if (c.then)
            c.then(*e);
        play(*e, at, silence.frames());
    }
    EXPECT_FALSE(moved.Smoothing());
    EXPECT_FALSE(jumped.Smoothing());

    const Stereo in = Noise(12000, 9);
    const Stereo expected = Process(still, in);
    EXPECT_TRUE(SameBits(Process(moved, in), expected));
    EXPECT_TRUE(SameBits(Process(exact, in), expected));
    EXPECT_TRUE(SameBits(Process(jumped, in), expected));
}

const SettleCase kSettles[] = {
    {"size_20m_to_60m", [](Corvalen& e) { e.SetRoomSize(Size(60.0)); }, 0, nullptr},
    {"size_then_time_and_modulation_while_it_glides", [](Corvalen& e) { e.SetRoomSize(Size(60.0)); }, 700,
     [](Corvalen& e) {
         e.SetReverbTime(0.2);
         e.SetModulation(0.9);
         e.SetRoomSize(Size(35.0));
     }},
    {"damp_bandwidth_bass_decay_levels", [](Corvalen& e) {
         e.SetDamping(0.9);
         e.SetInputBandwidth(0.2);
         e.SetBassDecay(0.6);
         e.SetEarlyLevel(1.0);
         e.SetTailLevel(0.3);
     }, 0, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Changes, DenseGlideEnds, testing::ValuesIn(kSettles), NameField());

// The smooth mode glides only while the voice plays: a change before the
// first block, or after a Flush, is in force at once; one while playing
// starts a glide that ends after one smoothing, and the exact mode never
// starts one.
TEST(DenseSmoothing, GlidesOnlyWhilePlayingAndForOneSmoothing)
{
    Corvalen smooth(kRate, Motion::kSmooth), exact(kRate, Motion::kExact);
    const Stereo in = Noise(static_cast<std::size_t>(smooth.SmoothingFrames()), 5);
    for (Corvalen* e : {&smooth, &exact}) {
        Dense(*e);
        e->SetRoomSize(Size(60.0));
        EXPECT_FALSE(e->Smoothing()) << "before the first block";
        Process(*e, in);
        e->SetRoomSize(Size(20.0));
        Stereo first(in.frames() - 1);
        e->PerformDSPLoop(in.left.data(), in.right.data(), first.left.data(), first.right.data(),
                          static_cast<std::int32_t>(first.frames()));
        EXPECT_EQ(e->Smoothing(), e == &smooth) << "one frame before the glide's end";
        e->PerformDSPLoop(in.left.data(), in.right.data(), first.left.data(), first.right.data(), 1);
        EXPECT_FALSE(e->Smoothing());
        e->SetRoomSize(Size(60.0));
        e->Flush();
        Process(*e, in);
        EXPECT_FALSE(e->Smoothing()) << "after a Flush";
    }
}

// Between a short Time in a large room and a long one, the lows' shelf of
// a long line goes from about 10^18 times its gain (of about 10^-37) to next
// to nothing. Moving the two each in a straight line would raise the lows
// a million million million times for a moment, and a shelf of 10^18 over
// states built with another gain would too: the glide stays within twice
// the peak of either setting held, either way, with either shelf.
TEST(DenseSmoothing, GlidesBetweenFarApartDecaysStayBounded)
{
    struct Case {
        double bassDecay, fromTime, toTime;
    };
    const Stereo in = Noise(kRate, 8);
    // Three seconds of noise, Time changed (or not) after two.
    const auto peak = [&](const Case& c, double time, double then) {
        Corvalen e(kRate, Motion::kSmooth);
        Dense(e);
        e.SetModulation(0.0);
        e.SetBassDecay(c.bassDecay);
        e.SetRoomSize(1.0);
        e.SetReverbTime(time);
        e.SetDryLevel(0.0);
        double most = 0.0;
        for (int second = 0; second < 3; ++second) {
            if (second == 2)
                e.SetReverbTime(then);
            const Stereo out = Process(e, in);
            for (std::size_t n = 0; n < out.frames(); ++n)
                most = std::max({most, std::fabs(double{out.left[n]}), std::fabs(double{out.right[n]})});
        }
        return most;
    };
    for (const Case& c : {Case{2.0, 0.0, 0.6}, Case{2.0, 0.6, 0.0}, Case{0.5, 0.0, 0.6}, Case{0.5, 0.6, 0.0}}) {
        SCOPED_TRACE(::testing::Message() << "bass decay " << c.bassDecay << ", Time " << c.fromTime << " to " << c.toTime);
        const double held = std::max(peak(c, c.fromTime, c.fromTime), peak(c, c.toTime, c.toTime));
        const double moved = peak(c, c.fromTime, c.toTime);
        EXPECT_LE(moved, 2.0 * held) << "held " << held;
    }
}

} // namespace
