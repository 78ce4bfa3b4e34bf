// The dense voice in the smooth mode: a change of its tuning while it plays
// glides in without a click, however often changes come; the glide gives the
// same bits whatever the host's blocks; once it is over the block path runs
// again, with the bits of a voice that never moved wherever the glide left
// nothing behind; and the exact mode still jumps.

#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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

// Two steady tones, as the design's smooth-motion tests play them.
Stereo Tones(std::size_t frames)
{
    Stereo s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        s.left[i] = static_cast<float>(0.25 * std::sin(2 * M_PI * 220.0 * t));
        s.right[i] = static_cast<float>(0.25 * std::sin(2 * M_PI * 330.0 * t));
    }
    return s;
}

// The largest |x[n] - 2 x[n-1] + x[n-2]| of either side from `from` on.
double SecondDifference(const Stereo& out, std::size_t from)
{
    double most = 0.0;
    for (const std::vector<float>* channel : {&out.left, &out.right})
        for (std::size_t n = std::max<std::size_t>(from, 2); n < channel->size(); ++n) {
            const std::vector<float>& x = *channel;
            most = std::max(most, std::fabs(double(x[n]) - 2.0 * x[n - 1] + x[n - 2]));
        }
    return most;
}

using Change = std::function<void(Corvalen&, std::size_t block)>;

// The tones for 5 s in blocks of 512, Dry off, Wet -6 dB, `change` called
// before each block: what is heard from 2 s on.
double Played(Motion motion, const Change& change)
{
    Corvalen e(kRate, motion);
    Dense(e);
    e.SetDryLevel(0.0);
    e.SetWetLevel(1.0 - 6.0 / 90.0);
    const Stereo in = Tones(kRate * 5);
    Stereo out(in.frames());
    for (std::size_t at = 0, block = 0; at < in.frames(); at += kBlock, ++block) {
        change(e, block);
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(kBlock, in.frames() - at));
        e.PerformDSPLoop(&in.left[at], &in.right[at], &out.left[at], &out.right[at], n);
    }
    for (std::size_t n = 0; n < out.frames(); ++n)
        EXPECT_TRUE(std::isfinite(out.left[n]) && std::isfinite(out.right[n])) << n;
    return SecondDifference(out, kRate * 2);
}

struct MoveCase {
    const char* name;
    void (*change)(Corvalen&, std::size_t block);
    // Blocks whose settings, held from the start, are the steady sounds the
    // move goes between.
    std::vector<std::size_t> steadyBlocks;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class DenseSmoothMoves : public testing::TestWithParam<MoveCase> {};

// No sample-to-sample jolt beyond three times that of the steady sounds the
// move goes between; the exact mode's, on the same move, beyond that.
TEST_P(DenseSmoothMoves, NoClickBeyondThreeTimesTheSteadySound)
{
    const MoveCase& c = GetParam();
    double steady = 0.0;
    for (const std::size_t block : c.steadyBlocks)
        steady = std::max(steady, Played(Motion::kExact, [&](Corvalen& e, std::size_t b) {
                              if (b == 0)
                                  c.change(e, block);
                          }));
    const double smooth = Played(Motion::kSmooth, c.change);
    const double exact = Played(Motion::kExact, c.change);
    EXPECT_LE(smooth, 3.0 * steady) << "steady " << steady << ", exact " << exact;
    EXPECT_GT(exact, 3.0 * steady) << "the exact mode should click on this move";
}

// Blocks of 512 at 48 kHz: 94 a second. Moves begin at block 188 (2 s).
const MoveCase kMoves[] = {
    {"size_20m_to_60m_and_back", [](Corvalen& e, std::size_t b) {
         e.SetRoomSize(Size(b >= 188 && b < 329 ? 60.0 : 20.0));
     }, {0, 188}},
    {"size_ramp_20m_to_60m_and_down_a_host_lane", [](Corvalen& e, std::size_t b) {
         const double up = std::clamp((static_cast<double>(b) - 188.0) / 141.0, 0.0, 1.0);
         const double down = std::clamp((static_cast<double>(b) - 329.0) / 94.0, 0.0, 1.0);
         e.SetRoomSize(Size(20.0 + 40.0 * (up - down)));
     }, {0, 329}},
    {"size_jumps_every_10ms_inside_each_glide", [](Corvalen& e, std::size_t b) {
         e.SetRoomSize(Size(b < 188 ? 20.0 : (b % 2 ? 40.0 : 200.0)));
     }, {0, 188, 189}},
    {"time_damp_bandwidth_levels_jump", [](Corvalen& e, std::size_t b) {
         const bool up = b >= 188 && ((b - 188) / 47) % 2 == 0;
         e.SetTailLevel(up ? 1.0 : 0.2);
         e.SetEarlyLevel(up ? 1.0 : 0.0);
         e.SetReverbTime(up ? 0.3 : 0.02);
         e.SetDamping(up ? 0.0 : 0.9);
         e.SetInputBandwidth(up ? 1.0 : 0.1);
     }, {188, 235}},
    {"modulation_and_bass_decay_jump", [](Corvalen& e, std::size_t b) {
         const bool up = b >= 188 && ((b - 188) / 47) % 2 == 0;
         e.SetModulation(up ? 1.0 : 0.0);
         e.SetBassDecay(up ? 2.0 : 0.5);
     }, {188, 235}},
};

INSTANTIATE_TEST_SUITE_P(Moves, DenseSmoothMoves, testing::ValuesIn(kMoves), NameField());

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

} // namespace
