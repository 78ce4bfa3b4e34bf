// The mix lock in the core: while it is on, choosing a program or a factory
// preset sets the room and leaves Dry and Wet as they were, in one change
// the audio side takes whole; off, the choice is whole as before. It never
// reaches the state blob, and a state loaded brings its own Dry and Wet.

#include "core/FactoryPresets.h"
#include "core/MixLock.h"
#include "core/PluginCore.h"
#include "core/StateBlob.h"
#include "tests/core/CoreState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace corvalen {
namespace {

using core_test::Render;
using core_test::Save;
using Programs = PluginCore::Programs;

constexpr float kDry = 0.2f;
constexpr float kWet = 0.9f;

std::unique_ptr<PluginCore> Core(Programs programs)
{
    return std::make_unique<PluginCore>(48000, Motion::kExact, programs);
}

// What a musician did before choosing: the room moved (Time after Size, so
// the early reflections keep a decay of their own) and a mix of their own.
void Move(PluginCore& core)
{
    core.SetParameter(kRoomSize, 0.3f);
    core.SetParameter(kReverbTime, 0.45f);
    core.SetParameter(kDryLevel, kDry);
    core.SetParameter(kWetLevel, kWet);
}

std::vector<float> Values(const PluginCore& core)
{
    std::vector<float> values;
    for (int i = 0; i < kNumSettings; ++i)
        values.push_back(core.GetParameter(i));
    return values;
}

struct Choice {
    const char* name;
    Programs programs;
    bool byPreset; // ApplyPreset, or a host's program change (SetProgram)
    int index;
};

const Choice kChoices[] = {
    {"a factory instance's program change", Programs::kFactoryPresets, false, 4},
    {"a factory instance's last program", Programs::kFactoryPresets, false, kNumFactoryPresets - 1},
    {"a preset chosen in a factory instance", Programs::kFactoryPresets, true, 13},
    {"a preset chosen in the designed bank", Programs::kDesignedBank, true, 18},
    {"a program of the designed bank, set value by value", Programs::kDesignedBank, false, 3},
};

void Choose(PluginCore& core, const Choice& choice)
{
    if (choice.byPreset)
        ASSERT_TRUE(core.ApplyPreset(choice.index));
    else
        core.SetProgram(choice.index);
}

// Kept, the choice sounds as the same choice made without the lock and Dry
// and Wet set back after it: the room whole, its decay history included,
// and the mix as it was. Off, it is the choice as it always was.
TEST(MixLock, KeepsDryAndWetThroughEveryWayOfChoosing)
{
    for (const Choice& choice : kChoices) {
        SCOPED_TRACE(choice.name);
        const auto unlocked = Core(choice.programs);
        Move(*unlocked);
        Choose(*unlocked, choice);
        const std::vector<float> whole = Values(*unlocked);
        const std::vector<float> wholeSound = Render(*unlocked);
        unlocked->SetParameter(kDryLevel, kDry);
        unlocked->SetParameter(kWetLevel, kWet);
        const std::vector<float> kept = Values(*unlocked);
        const std::vector<float> keptSound = Render(*unlocked);
        ASSERT_NE(whole, kept) << "the choice's own mix differs from the one kept";

        for (const bool on : {true, false}) {
            SCOPED_TRACE(on ? "locked" : "off again");
            const auto core = Core(choice.programs);
            EXPECT_FALSE(core->KeepsMix()) << "off in a new instance";
            core->KeepMix(true);
            Move(*core);
            core->KeepMix(on);
            EXPECT_EQ(core->KeepsMix(), on);
            Choose(*core, choice);
            EXPECT_EQ(Values(*core), on ? kept : whole);
            EXPECT_EQ(Render(*core), on ? keptSound : wholeSound);
            if (choice.programs == Programs::kFactoryPresets || !choice.byPreset) {
                EXPECT_EQ(core->GetProgram(), choice.index) << "the program chosen is current all the same";
            }
        }
    }
}

// The audio side takes the room and the kept levels as one: no block runs
// with the preset's Dry, however the choices and the blocks interleave.
TEST(MixLock, NoBlockTakesTheChosenLevels)
{
    PluginCore core(48000, Motion::kExact, Programs::kFactoryPresets);
    core.KeepMix(true);
    core.SetParameter(kDryLevel, kDry);
    core.SetParameter(kWetLevel, kWet);
    std::vector<float> inL(16, 0.1f), inR(16, -0.1f), outL(16), outR(16);
    // The mix taken first: a block that cannot take the settings whole
    // while a choice is under way keeps those it has.
    core.Process(inL.data(), inR.data(), outL.data(), outR.data(), 16);
    ASSERT_EQ(core.Engine().GetParameterValue(kDryLevel), kDry);
    // Each side goes on until the other has done its share, so they overlap.
    constexpr int kEach = 100000;
    std::atomic<int> choices{0}, blocks{0};
    std::thread choosing([&] {
        for (int p = 0; choices < kEach || blocks < kEach; p = (p + 1) % kNumFactoryPresets, ++choices)
            core.SetProgram(p);
    });
    int wrong = 0;
    for (; blocks < kEach || choices < kEach; ++blocks) {
        core.Process(inL.data(), inR.data(), outL.data(), outR.data(), 16);
        wrong += core.Engine().GetParameterValue(kDryLevel) != kDry || core.Engine().GetParameterValue(kWetLevel) != kWet;
    }
    choosing.join();
    EXPECT_EQ(wrong, 0) << "blocks tuned to a preset's Dry or Wet";
}

// The blob is the same bytes with the lock on or off, so no session saved
// with or without it changes; a loaded state puts its own Dry and Wet in
// force, lock or not, and leaves the lock as it was.
TEST(MixLock, IsNoPartOfTheStateBlob)
{
    for (const auto& [programs, scope] : {std::pair{Programs::kFactoryPresets, StateScope::kFactory},
                                          std::pair{Programs::kDesignedBank, StateScope::kBank},
                                          std::pair{Programs::kDesignedBank, StateScope::kProgram}}) {
        SCOPED_TRACE(static_cast<int>(scope));
        const auto never = Core(programs);
        Move(*never);
        never->SetProgram(2);
        const auto locked = Core(programs);
        Move(*locked);
        locked->KeepMix(true);
        locked->SetProgram(2);
        locked->SetParameter(kDryLevel, never->GetParameter(kDryLevel));
        locked->SetParameter(kWetLevel, never->GetParameter(kWetLevel));
        EXPECT_EQ(Save(*locked, scope), Save(*never, scope)) << "the blob of an instance never locked";
        locked->KeepMix(false);
        EXPECT_EQ(Save(*locked, scope), Save(*never, scope));

        const auto loading = Core(programs);
        loading->KeepMix(true);
        loading->SetParameter(kDryLevel, 0.7f);
        loading->SetParameter(kWetLevel, 0.1f);
        const core_test::Bytes blob = Save(*never, scope);
        ASSERT_TRUE(loading->LoadState(blob.data(), blob.size(), scope));
        EXPECT_TRUE(loading->KeepsMix());
        EXPECT_EQ(Values(*loading), Values(*never));
        EXPECT_EQ(Render(*loading), Render(*never));
    }
}

} // namespace
} // namespace corvalen
