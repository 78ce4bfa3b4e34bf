// The smooth mode: while nothing moves it is the exact mode, bit for bit,
// for any settings and any block splits; what is set before the first block
// is in force from the first sample; a change while playing fades in
// without a click, however often changes come (on either voice of the
// tail), and nothing ever becomes non-finite.

#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace corvalen;
using namespace corvalen::test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Setting {
    float values[8];
    bool smallRooms;
};

void Apply(Corvalen& e, const Setting& s)
{
    ApplyProgram(e, s.values);
    e.SetSmallRooms(s.smallRooms);
}

std::uint32_t Next(std::uint32_t& seed) { return seed = seed * 1664525u + 1013904223u; }

// In blocks of random sizes, 1 to 3000 frames.
Stereo ProcessInBlocks(Corvalen& e, const Stereo& in, std::uint32_t seed)
{
    Stereo out(in.frames());
    for (std::size_t at = 0; at < in.frames();) {
        const std::size_t n = std::min<std::size_t>(in.frames() - at, 1 + Next(seed) % 3000);
        e.PerformDSPLoop(&in.left[at], &in.right[at], &out.left[at], &out.right[at], static_cast<std::int32_t>(n));
        at += n;
    }
    return out;
}

TEST(SmoothMotion, NothingMovingIsTheExactModeBitForBit)
{
    const Setting settings[] = {
        {{0.5f, 0.1f, 0.3f, 0.7f, 0.9f, 0.8f, 0.6f, 1.0f}, false},
        {{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, false},
        {{1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.2f, 0.9f}, false},
        {{0.1f, 0.02f, 0.3f, 0.7f, 0.5f, 0.9f, 0.6f, 1.0f}, true},
        {{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, true},
        {{-1.0f, 2.0f, kNaN, 1.5f, kInf, -3.0f, 1e30f, kNaN}, true},
    };
    for (const std::int32_t rate : {8000, 44100, 48000, 96000}) {
        for (const Setting& s : settings) {
            SCOPED_TRACE(::testing::Message() << rate << " Hz, Size " << s.values[0] << ", small rooms " << s.smallRooms);
            Corvalen exact(rate), smooth(rate, Motion::kSmooth);
            Apply(exact, s);
            Apply(smooth, s);
            const Stereo in = Noise(20000, static_cast<std::uint32_t>(rate));
            EXPECT_EQ(ProcessInBlocks(smooth, in, 7), ProcessInBlocks(exact, in, 99));
            EXPECT_FALSE(smooth.Smoothing());

            // Changed while switched off (Flush, as a host's activation
            // does): in force from the first sample again.
            Apply(exact, settings[0]);
            Apply(smooth, settings[0]);
            exact.Flush();
            smooth.Flush();
            EXPECT_EQ(ProcessInBlocks(smooth, in, 3), ProcessInBlocks(exact, in, 5));
        }
    }
}

// Two steady tones, Dry off, Wet -6 dB, in blocks of 512.
Stereo Tones(std::size_t frames, std::int32_t rate)
{
    Stereo s(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        s.left[i] = static_cast<float>(0.25 * std::sin(2 * M_PI * 220.0 * t));
        s.right[i] = static_cast<float>(0.25 * std::sin(2 * M_PI * 330.0 * t));
    }
    return s;
}

struct Measure {
    double secondDifference = 0.0; // the largest |x[n] - 2 x[n-1] + x[n-2]|
    double peak = 0.0;
};

Measure Measured(const Stereo& out, std::size_t from)
{
    Measure m;
    for (const std::vector<float>* channel : {&out.left, &out.right}) {
        const std::vector<float>& x = *channel;
        for (std::size_t n = std::max<std::size_t>(from, 2); n < x.size(); ++n) {
            m.secondDifference = std::max(m.secondDifference, std::fabs(double(x[n]) - 2.0 * x[n - 1] + x[n - 2]));
            m.peak = std::max(m.peak, std::fabs(double(x[n])));
        }
    }
    return m;
}

// Plays the tones with `change(engine, block)` called before each block;
// dense, on the dense voice with its lines modulated and its lows shelved.
template <class Change>
Measure Play(Motion motion, Change change, bool dense = false, std::int32_t rate = 48000)
{
    Corvalen e(rate, motion);
    ApplyProgram(e);
    if (dense) {
        e.SetDense(true);
        e.SetModulation(0.5);
        e.SetBassDecay(1.3);
    }
    e.SetDryLevel(0.0);
    e.SetWetLevel(1.0 - 6.0 / 90.0);
    constexpr std::int32_t kBlock = 512;
    const Stereo in = Tones(static_cast<std::size_t>(rate) * 5, rate);
    Stereo out(in.frames());
    for (std::size_t at = 0, block = 0; at < in.frames(); at += kBlock, ++block) {
        change(e, block);
        const auto n = static_cast<std::int32_t>(std::min<std::size_t>(kBlock, in.frames() - at));
        e.PerformDSPLoop(&in.left[at], &in.right[at], &out.left[at], &out.right[at], n);
    }
    for (std::size_t n = 0; n < out.frames(); ++n)
        EXPECT_TRUE(std::isfinite(out.left[n]) && std::isfinite(out.right[n])) << n;
    return Measured(out, static_cast<std::size_t>(rate) * 2);
}

double Size(double metres) { return std::sqrt(metres / 300.0); }

struct MoveCase {
    const char* name;
    void (*change)(Corvalen&, std::size_t block);
    // Blocks whose settings, held from the start, are the steady sounds the
    // move goes between.
    std::vector<std::size_t> steadyBlocks;
    bool dense = false;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class SmoothMoves : public testing::TestWithParam<MoveCase> {};

// What is heard from 2 s on, while things move, against the steady sound of
// where they start and where they go: no sample-to-sample jolt larger than
// three times theirs. The exact mode, on the same moves, clicks.
TEST_P(SmoothMoves, NoClickBeyondThreeTimesTheSteadySound)
{
    const MoveCase& c = GetParam();
    double steady = 0.0;
    for (const std::size_t block : c.steadyBlocks) {
        const auto held = [&](Corvalen& e, std::size_t b) {
            if (b == 0)
                c.change(e, block);
        };
        steady = std::max(steady, Play(Motion::kExact, held, c.dense).secondDifference);
    }
    const Measure smooth = Play(Motion::kSmooth, c.change, c.dense);
    const Measure exact = Play(Motion::kExact, c.change, c.dense);
    EXPECT_LE(smooth.secondDifference, 3.0 * steady) << "steady " << steady << ", exact " << exact.secondDifference;
    EXPECT_GT(exact.secondDifference, 3.0 * steady) << "the exact mode should click on this move";
}

// Blocks of 512 at 48 kHz: 94 a second. Moves begin at block 188 (2 s).
const MoveCase kMoves[] = {
    {"size_ramp_20m_to_300m", [](Corvalen& e, std::size_t b) {
         e.SetRoomSize(Size(20.0 + 280.0 * std::clamp((static_cast<double>(b) - 188.0) / 375.0, 0.0, 1.0)));
     }, {0, 600}},
    {"size_jumps_every_half_second", [](Corvalen& e, std::size_t b) {
         e.SetRoomSize(Size(b < 188 || ((b - 188) / 47) % 2 == 1 ? 20.0 : 300.0));
     }, {0, 188}},
    {"size_jumps_every_10ms_inside_each_fade", [](Corvalen& e, std::size_t b) {
         e.SetRoomSize(Size(b < 188 ? 20.0 : (b % 2 ? 40.0 : 200.0)));
     }, {0, 188, 189}},
    {"small_rooms_switched_with_size", [](Corvalen& e, std::size_t b) {
         e.SetSmallRooms(b >= 188 && ((b - 188) / 30) % 2 == 0);
         e.SetRoomSize(Size(b < 188 ? 10.0 : 10.0 + 50.0 * ((b / 40) % 3)));
     }, {0, 188, 200, 218, 240, 248, 280}},
    {"levels_time_damp_bandwidth_jump", [](Corvalen& e, std::size_t b) {
         const bool up = b >= 188 && ((b - 188) / 47) % 2 == 0;
         e.SetWetLevel(up ? 1.0 : 0.6);
         e.SetTailLevel(up ? 1.0 : 0.2);
         e.SetEarlyLevel(up ? 1.0 : 0.0);
         e.SetReverbTime(up ? 0.3 : 0.02);
         e.SetDamping(up ? 0.0 : 0.9);
         e.SetInputBandwidth(up ? 1.0 : 0.1);
     }, {188, 235}},
    // The dense voice glides to its new lengths, gains and coefficients, and
    // its output to new Dry and Wet levels.
    {"dense_size_20m_to_60m_and_back", [](Corvalen& e, std::size_t b) {
         e.SetRoomSize(Size(b >= 188 && b < 329 ? 60.0 : 20.0));
     }, {0, 188}, true},
    {"dense_size_ramp_20m_to_60m_and_down_a_host_lane", [](Corvalen& e, std::size_t b) {
         const double up = std::clamp((static_cast<double>(b) - 188.0) / 141.0, 0.0, 1.0);
         const double down = std::clamp((static_cast<double>(b) - 329.0) / 94.0, 0.0, 1.0);
         e.SetRoomSize(Size(20.0 + 40.0 * (up - down)));
     }, {0, 329}, true},
    {"dense_size_jumps_every_10ms_inside_each_glide", [](Corvalen& e, std::size_t b) {
         e.SetRoomSize(Size(b < 188 ? 20.0 : (b % 2 ? 40.0 : 200.0)));
     }, {0, 188, 189}, true},
    {"dense_time_damp_bandwidth_levels_jump", [](Corvalen& e, std::size_t b) {
         const bool up = b >= 188 && ((b - 188) / 47) % 2 == 0;
         e.SetTailLevel(up ? 1.0 : 0.2);
         e.SetEarlyLevel(up ? 1.0 : 0.0);
         e.SetReverbTime(up ? 0.3 : 0.02);
         e.SetDamping(up ? 0.0 : 0.9);
         e.SetInputBandwidth(up ? 1.0 : 0.1);
     }, {188, 235}, true},
    {"dense_dry_and_wet_jump", [](Corvalen& e, std::size_t b) {
         const bool up = b >= 188 && ((b - 188) / 47) % 2 == 0;
         e.SetWetLevel(up ? 1.0 : 0.6);
         e.SetDryLevel(up ? 0.6 : 0.0);
     }, {188, 235}, true},
    {"dense_modulation_and_bass_decay_jump", [](Corvalen& e, std::size_t b) {
         const bool up = b >= 188 && ((b - 188) / 47) % 2 == 0;
         e.SetModulation(up ? 1.0 : 0.0);
         e.SetBassDecay(up ? 2.0 : 0.5);
     }, {188, 235}, true},
    // The feedback lines' modulation: its depth jumping (the smooth mode
    // glides it, the exact mode moves the reads at once), and the Size
    // jumping while the lines are modulated (the smoothing reads them
    // modulated at both lengths).
    {"modulation_jumps_every_half_second", [](Corvalen& e, std::size_t b) {
         e.SetModulation(b < 188 || ((b - 188) / 47) % 2 == 1 ? 0.0 : 1.0);
     }, {0, 188}},
    {"size_jumps_with_the_lines_modulated", [](Corvalen& e, std::size_t b) {
         e.SetModulation(0.5);
         e.SetRoomSize(Size(b < 188 || ((b - 188) / 47) % 2 == 1 ? 20.0 : 300.0));
     }, {0, 188}},
};

INSTANTIATE_TEST_SUITE_P(Moves, SmoothMoves, testing::ValuesIn(kMoves), [](const auto& info) { return info.param.name; });

// Any values at any moment, even NaN and infinities, from blocks of a frame
// to a few thousand, on either voice: the output stays finite and the
// reverb bounded, and once the host stops moving things the smoothing ends.
TEST(SmoothMotion, RandomAutomationStaysFiniteAndSettles)
{
    const float values[] = {0.0f, 1.0f, 0.5f, 0.01f, 0.99f, -1.0f, 2.0f, kNaN, kInf, 0.3f};
    struct Run {
        std::int32_t rate;
        bool dense;
    };
    for (const auto& [rate, dense] : {Run{8000, false}, Run{44100, false}, Run{96000, false}, Run{8000, true},
                                      Run{44100, true}, Run{96000, true}}) {
        SCOPED_TRACE(dense ? "dense" : "design");
        Corvalen e(rate, Motion::kSmooth);
        ApplyProgram(e);
        e.SetDense(dense);
        std::uint32_t seed = static_cast<std::uint32_t>(rate);
        const Stereo in = Noise(4096, seed);
        Stereo out(in.frames());
        for (int block = 0; block < 400; ++block) {
            const std::uint32_t r = Next(seed);
            if (r % 3 != 0)
                e.SetParameterValue(static_cast<int>(r >> 8) % 8, values[(r >> 16) % 10]);
            if (r % 17 == 0)
                e.SetSmallRooms((r >> 4) % 2 == 0);
            if (dense && r % 5 == 0) {
                e.SetModulation(values[(r >> 20) % 10]);
                e.SetBassDecay(2.0f * values[(r >> 24) % 10]);
            }
            const auto n = static_cast<std::int32_t>(1 + (r >> 12) % 4096);
            e.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), n);
            for (std::int32_t k = 0; k < n; ++k)
                ASSERT_TRUE(std::isfinite(out.left[k]) && std::isfinite(out.right[k]) && std::fabs(out.left[k]) < 1e4f &&
                            std::fabs(out.right[k]) < 1e4f)
                    << rate << " Hz, block " << block << ", frame " << k;
        }
        for (int settle = 0; settle < 2 && e.Smoothing(); ++settle)
            e.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), e.SmoothingFrames());
        EXPECT_FALSE(e.Smoothing()) << "a smoothing, and one after it for the newest values, then none";
    }
}

} // namespace
