// Small rooms while playing: Size moved between blocks makes the diffusers
// shrink or grow within their buffers, and a grown diffuser takes in slots
// it last held when it was longer (or never). The block path writes past
// a ring's end for its vectors; none of that may reach a grown ring. Each
// set of stages in ragged blocks against one Do per frame (the smooth mode:
// against the engine without stages, which smooths frame by frame), the
// rings compared whole right after each move, before a frame has run.

#include "tests/blockpath/BlockPathFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace corvalen;
using namespace corvalen::blockpath;

namespace {

// Normalized Size: a small room, where the fault was found (the Small Room
// preset, 5.4 m, grown past 0.14), a very small one whose diffusers are a
// few vectors long, and a mid-sized one whose are many.
struct Room {
    const char* name;
    float from;
    float to;
};
const Room kRooms[] = {{"small_room", 0.134f, 0.2f}, {"tiny", 0.06f, 0.09f}, {"mid", 0.3f, 0.45f}};

// How the room moves between blocks: Size up in steps, down in steps, or
// down and back up again, which brings back slots the rings held before;
// or Small rooms switched off and on, the diffusers jumping to their built
// lengths and back.
enum class Moves { Grow, Shrink, ShrinkAndBack, SwitchOffAndOn };
const char* const kMoveNames[] = {"grow", "shrink", "shrink_and_back", "switch_off_and_on"};

struct Step {
    float size;
    bool smallRooms;
};

std::vector<Step> Steps(const Room& room, Moves moves)
{
    const float step = (room.to - room.from) / 4.0f;
    std::vector<Step> up;
    for (int k = 0; k <= 4; ++k)
        up.push_back({room.from + step * static_cast<float>(k), true});
    switch (moves) {
    case Moves::Grow:
        return up;
    case Moves::Shrink:
        return {up.rbegin(), up.rend()};
    case Moves::ShrinkAndBack:
        return {up[4], up[2], up[0], up[1], up[4], up[0], up[3]};
    case Moves::SwitchOffAndOn:
        return {up[0], {room.from, false}, up[0], {room.to, false}, up[4], up[2]};
    }
    return up;
}

struct GrowthCase {
    std::string name;
    Room room;
    Moves moves;
    Motion motion;
    std::int32_t rate;
    const Stages* stages;
};

void PrintTo(const GrowthCase& c, std::ostream* out)
{
    *out << c.room.name << " " << kMoveNames[static_cast<int>(c.moves)] << ", "
         << (c.motion == Motion::kExact ? "exact" : "smooth") << " at " << c.rate << " Hz, stages "
         << StagesName(c.stages);
}

std::vector<GrowthCase> GrowthCases()
{
    std::vector<GrowthCase> all;
    for (const Room& room : kRooms)
        for (Moves moves : {Moves::Grow, Moves::Shrink, Moves::ShrinkAndBack, Moves::SwitchOffAndOn})
            for (Motion motion : {Motion::kExact, Motion::kSmooth})
                for (std::int32_t rate : {44100, 48000, 96000})
                    for (const Stages* stages : AllStages()) {
                        // The smooth mode's reference is the engine without stages.
                        if (motion == Motion::kSmooth && stages == nullptr)
                            continue;
                        all.push_back({std::string(room.name) + "_" + kMoveNames[static_cast<int>(moves)] + "_" +
                                           (motion == Motion::kExact ? "exact" : "smooth") + "_" +
                                           std::to_string(rate) + "_" + StagesName(stages),
                                       room, moves, motion, rate, stages});
                    }
    return all;
}

class GrownDiffusers : public testing::TestWithParam<GrowthCase> {};

TEST_P(GrownDiffusers, HoldWhatDoHolds)
{
    const GrowthCase& c = GetParam();
    Corvalen block(c.rate, c.motion), reference(c.rate, c.motion);
    block.UseStages(c.stages);
    reference.UseStages(nullptr);
    const std::vector<Step> steps = Steps(c.room, c.moves);
    for (Corvalen* e : {&block, &reference}) {
        test::ApplyProgram(*e);
        // The Small Room preset's Time (0.57 s) and Dry off, so that the
        // output is the diffusers'.
        e->SetParameterValue(kReverbTime, 0.036f);
        e->SetParameterValue(kDryLevel, 0.0f);
        e->SetRoomSize(steps[0].size);
        e->SetSmallRooms(true);
    }

    std::uint32_t seed = static_cast<std::uint32_t>(c.rate) * 13u + static_cast<std::uint32_t>(c.moves) * 5u +
                         static_cast<std::uint32_t>(c.motion);
    std::vector<std::int32_t> lengths;
    for (std::size_t move = 0; move < steps.size(); ++move) {
        if (move > 0) {
            for (Corvalen* e : {&block, &reference}) {
                e->SetRoomSize(steps[move].size);
                e->SetSmallRooms(steps[move].smallRooms);
            }
            ASSERT_EQ(StateDifference(block, reference), "") << "right after move " << move;
        }
        lengths.push_back(block.Inspect().tuned.diffuserLengths[1]);
        // Ragged blocks, long enough in all for the smoothing to end and
        // every ring to wrap many times.
        for (int b = 0; b < 24; ++b) {
            const std::uint32_t r = Next(seed);
            const std::int32_t n = 1 + static_cast<std::int32_t>(r % 5 == 0 ? (r >> 8) % 2500 : (r >> 8) % 300);
            Stereo in = HostileInput(n, Next(seed));
            Stereo expected(n);
            if (c.motion == Motion::kExact)
                test::FrameByFrame(reference, in.left.data(), in.right.data(), expected.left.data(),
                                   expected.right.data(), n);
            else
                reference.PerformDSPLoop(in.left.data(), in.right.data(), expected.left.data(), expected.right.data(),
                                         n);
            const Stereo out = ProcessInto(block, in, Buffers::Separate);
            ASSERT_EQ(FirstDifference(out.left, expected.left), -1) << "move " << move << ", block " << b;
            ASSERT_EQ(FirstDifference(out.right, expected.right), -1) << "move " << move << ", block " << b;
        }
    }
    EXPECT_EQ(StateDifference(block, reference), "");
    // The moves really changed the diffusers' lengths, in their direction.
    for (std::size_t move = 1; move < steps.size(); ++move) {
        if (steps[move].size > steps[move - 1].size || steps[move].smallRooms < steps[move - 1].smallRooms)
            EXPECT_GT(lengths[move], lengths[move - 1]) << move;
        else
            EXPECT_LT(lengths[move], lengths[move - 1]) << move;
    }
}

INSTANTIATE_TEST_SUITE_P(SizeMoves, GrownDiffusers, testing::ValuesIn(GrowthCases()), test::NameField());

} // namespace
