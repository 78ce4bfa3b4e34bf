// The design's voice with its feedback lines' reads modulated: off, the
// design's bits as they always were; on, the block path's bits those of Do
// frame by frame whatever the blocks and stages; the rooms' modes evened
// out without a held tone losing its pitch.

#include "analysis/DecayAnalysis.h"
#include "analysis/SoundMeasures.h"
#include "core/FactoryPresets.h"
#include "engine/Corvalen.h"
#include "engine/Settings.h"
#include "engine/Stages.h"
#include "tests/blockpath/BlockPathFixture.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/VoiceMeasures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace corvalen {
namespace {

using test::Stereo;

// Factory presets by place: 0 is program 0 of the design.
constexpr int kProgram0 = 0, kSmallRoom = 3, kLiveRoom = 7;

std::unique_ptr<Corvalen> Engine(int preset, std::int32_t rate, double modulation, Motion motion = Motion::kExact,
                                 bool dryOff = true)
{
    auto engine = std::make_unique<Corvalen>(rate, motion);
    Settings settings = FactoryPresetSettings(preset);
    if (dryOff)
        settings.values[kDryLevel] = 0.0f;
    settings.values[kModulation] = static_cast<float>(modulation);
    Tune(*engine, settings);
    return engine;
}

std::uint32_t Next(std::uint32_t& seed) { return seed = seed * 1664525u + 1013904223u; }

// In blocks of random sizes, 1 to 1500 frames, the Size moved halfway in
// the smooth mode, the Time in the exact one. (The exact mode's block path
// and Do part ways where a Size moved while playing refits the diffusers
// of small rooms, as they always have: the hash would then be the x86
// build's alone.)
Stereo Played(Corvalen& e, const Stereo& in, std::uint32_t seed)
{
    Stereo out(in.frames());
    for (std::size_t at = 0; at < in.frames();) {
        if (at >= in.frames() / 2) {
            if (e.GetMotion() == Motion::kSmooth)
                e.SetRoomSize(0.3);
            else
                e.SetReverbTime(0.2);
        }
        const std::size_t n = std::min<std::size_t>(in.frames() - at, 1 + Next(seed) % 1500);
        e.PerformDSPLoop(&in.left[at], &in.right[at], &out.left[at], &out.right[at], static_cast<std::int32_t>(n));
        at += n;
    }
    return out;
}

std::uint64_t Fnv1a(const Stereo& s, std::uint64_t hash)
{
    for (const std::vector<float>* channel : {&s.left, &s.right})
        for (const float x : *channel) {
            std::uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                hash ^= (bits >> (8 * b)) & 0xFF;
                hash *= 0x100000001B3ull;
            }
        }
    return hash;
}

// The design's voice as it sounded before its lines could be modulated:
// noise through program 0 and two rooms, exact and smooth, at two rates,
// with the Size moved while playing, hashed whole. The figure was taken
// from the engine before the modulation was built into it.
TEST(LineModulation, OffIsTheDesignsVoiceAsItWas)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    const Stereo in = test::Noise(30000, 5);
    for (const std::int32_t rate : {44100, 48000})
        for (const Motion motion : {Motion::kExact, Motion::kSmooth})
            for (const int preset : {kProgram0, kSmallRoom, kLiveRoom}) {
                auto engine = Engine(preset, rate, 0.0, motion, false);
                hash = Fnv1a(Played(*engine, in, static_cast<std::uint32_t>(rate + preset)), hash);
            }
    EXPECT_EQ(hash, 0x6475D436752E2117ull) << std::hex << hash;
}

// Modulated, the block path and Do frame by frame give the same bits, in
// any blocks, with every instruction set's stages and with none, in the
// smallest room at the lowest rate (where the reads come closest to the
// writes) as in large ones; the depth changed while playing too.
TEST(LineModulation, BlockPathGivesTheBitsOfDo)
{
    struct Case {
        int preset;
        std::int32_t rate;
        double modulation;
        float size;
    };
    for (const Case& c : {Case{kProgram0, 44100, 0.5, 0.58f}, Case{kSmallRoom, 8000, 1.0, 0.0f},
                          Case{kLiveRoom, 96000, 0.3, 0.2f}, Case{kSmallRoom, 48000, 1.0, 0.02f}}) {
        SCOPED_TRACE(::testing::Message() << c.preset << ", " << c.rate << " Hz, " << c.modulation);
        const Stereo in = test::Noise(static_cast<std::size_t>(c.rate) / 2, static_cast<std::uint32_t>(c.rate));
        const auto run = [&](Corvalen& e, bool byFrame, std::uint32_t seed) {
            e.SetRoomSize(c.size);
            Stereo out(in.frames());
            for (std::size_t at = 0; at < in.frames();) {
                // The depth moved twice while playing, at the same frames
                // whatever the blocks.
                const std::size_t third = in.frames() / 3;
                e.SetModulation(at < third ? c.modulation : at < 2 * third ? 0.1 : c.modulation);
                const std::size_t n =
                    std::min<std::size_t>({in.frames() - at, third - at % third, 1 + Next(seed) % 1200});
                const auto frames32 = static_cast<std::int32_t>(n);
                if (byFrame)
                    test::FrameByFrame(e, &in.left[at], &in.right[at], &out.left[at], &out.right[at], n);
                else
                    e.PerformDSPLoop(&in.left[at], &in.right[at], &out.left[at], &out.right[at], frames32);
                at += n;
            }
            return out;
        };
        auto reference = Engine(c.preset, c.rate, c.modulation);
        const Stereo expected = run(*reference, true, 1);
        for (const Stages* s : blockpath::AllStages()) {
            SCOPED_TRACE(blockpath::StagesName(s));
            auto engine = Engine(c.preset, c.rate, c.modulation);
            engine->UseStages(s);
            EXPECT_TRUE(test::SameBits(run(*engine, false, 2 + (s ? s->lanes : 0)), expected));
        }
    }
}

// With nothing moving, the smooth mode is the exact mode bit for bit, the
// lines modulated as well: a depth set before the first block is in force
// from it, as every setting is.
TEST(LineModulation, SmoothIsExactWhileNothingMoves)
{
    const Stereo in = test::Noise(40000, 3);
    for (const double modulation : {0.25, 1.0}) {
        SCOPED_TRACE(modulation);
        auto exact = Engine(kLiveRoom, 48000, modulation);
        auto smooth = Engine(kLiveRoom, 48000, modulation, Motion::kSmooth);
        Stereo a(in.frames()), b(in.frames());
        std::uint32_t seed = 9;
        for (std::size_t at = 0; at < in.frames();) {
            const std::size_t n = std::min<std::size_t>(in.frames() - at, 1 + Next(seed) % 2000);
            const auto frames = static_cast<std::int32_t>(n);
            exact->PerformDSPLoop(&in.left[at], &in.right[at], &a.left[at], &a.right[at], frames);
            smooth->PerformDSPLoop(&in.left[at], &in.right[at], &b.left[at], &b.right[at], frames);
            at += n;
        }
        EXPECT_TRUE(test::SameBits(a, b));
    }
}

// A held tone's reverb keeps its pitch: at least 80 % of it within ±10
// cents at modulation 50 %, through program 0 and a room.
TEST(LineModulation, HeldToneKeepsItsPitch)
{
    for (const int preset : {kProgram0, kLiveRoom}) {
        SCOPED_TRACE(preset);
        EXPECT_GE(test::HeldToneShare(*Engine(preset, 48000, 0.5), 48000), 0.80);
    }
}

double Coloration(int preset, double modulation, int side)
{
    auto engine = Engine(preset, 48000, modulation);
    std::vector<float> impulse(2 * 48000);
    impulse[0] = 1.0f;
    const analysis::Audio audio = test::RenderBoth(*engine, impulse, 48000);
    const analysis::SoundReport sound = analysis::MeasureSound(audio, analysis::AnalyzeDecay(audio));
    EXPECT_TRUE(sound.channels[side].coloration);
    return sound.channels[side].coloration.value_or(0.0);
}

// The rooms, whose modes ring most, ring less modulated.
TEST(LineModulation, RoomsRingLess)
{
    for (const int preset : {kSmallRoom, kLiveRoom})
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(::testing::Message() << preset << (side ? ", right" : ", left"));
            const double still = Coloration(preset, 0.0, side);
            const double moving = Coloration(preset, 0.5, side);
            EXPECT_LT(moving, still);
        }
}

} // namespace
} // namespace corvalen
