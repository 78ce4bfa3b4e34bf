// The factory presets in the core: the programs of an instance made for
// them, chosen whole; their state, versioned of its own, and the states
// these formats saved before they had presets, which must sound as saved.

#include "core/FactoryPresets.h"
#include "core/PluginCore.h"
#include "core/StateBlob.h"
#include "tests/core/CoreState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvalen {
namespace {

using core_test::Bytes;
using core_test::Render;
using core_test::Save;

std::unique_ptr<PluginCore> FactoryCore()
{
    return std::make_unique<PluginCore>(48000, Motion::kExact, PluginCore::Programs::kFactoryPresets);
}

std::vector<float> Values(const PluginCore& core)
{
    std::vector<float> values;
    for (int i = 0; i < kNumSettings; ++i)
        values.push_back(core.GetParameter(i));
    return values;
}

TEST(FactoryPresets, HaveDistinctNamesThatFitAProgramName)
{
    std::set<std::string> names;
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        const std::string name = FactoryPresetAt(p).name;
        EXPECT_LE(name.size(), static_cast<std::size_t>(kMaxProgramName)) << name;
        EXPECT_EQ(name.find("---"), std::string::npos);
        EXPECT_TRUE(names.insert(name).second) << name << " twice";
        EXPECT_EQ(FindFactoryPreset(name), p);
        // Its group first, one of those a menu shows, and the name without
        // it finds it too, as scripts and sessions named it before.
        const std::string_view group = FactoryPresetGroup(p);
        EXPECT_NE(std::find(std::begin(kFactoryPresetGroups), std::end(kFactoryPresetGroups), group), std::end(kFactoryPresetGroups))
            << name;
        ASSERT_EQ(name.substr(0, group.size() + 2), std::string(group) + ": ");
        EXPECT_EQ(FactoryPresetTitle(p), name.substr(group.size() + 2));
        EXPECT_EQ(FindFactoryPreset(FactoryPresetTitle(p)), p) << name;
    }
    EXPECT_EQ(FindFactoryPreset("CATHEDRAL"), FindFactoryPreset("Cathedral"));
    EXPECT_EQ(FindFactoryPreset("great hall"), 0);
    EXPECT_EQ(FindFactoryPreset("hall: great hall"), 0);
    EXPECT_EQ(FindFactoryPreset("Hall"), -1);
    EXPECT_EQ(FindFactoryPreset("Hall: "), -1);
    EXPECT_EQ(FindFactoryPreset("Plate"), -1);
    EXPECT_GE(kNumFactoryPresets, 16);
}

// The first preset is the sound of a fresh instance, to the bit, and a
// fresh instance of either kind makes it.
TEST(FactoryPresets, TheFirstIsTheSoundOfAFreshInstance)
{
    PluginCore designed(48000);
    const auto factory = FactoryCore();
    EXPECT_EQ(Render(*factory), Render(designed));
    const Settings& first = FactoryPresetSettings(0);
    const Settings defaults = DefaultSettings();
    EXPECT_EQ(std::memcmp(&first, &defaults, sizeof first), 0);

    factory->SetParameter(kRoomSize, 0.2f);
    factory->SetProgram(0);
    EXPECT_EQ(Render(*factory), Render(designed)) << "choosing it again brings it back whole";
}

// A preset is applied whole: the same sound whatever was in force before,
// the early reflections' decay included (a Time set after Size).
TEST(FactoryPresets, ChoosingOneGivesItsSoundWhateverCameBefore)
{
    // A few rooms, ones with the mix controls (pre-delay and a cut, width)
    // and one on the dense voice with its modulation.
    for (const int p : {1, 4, 13, 18, FindFactoryPreset("Pre-Delay Hall"), FindFactoryPreset("Wide Room"),
                        FindFactoryPreset("Vocal Plate")}) {
        ASSERT_TRUE(IsFactoryPreset(p));
        SCOPED_TRACE(FactoryPresetAt(p).name);
        const auto fresh = FactoryCore();
        fresh->SetProgram(p);
        const std::vector<float> reference = Render(*fresh);
        EXPECT_EQ(fresh->GetProgram(), p);

        const auto moved = FactoryCore();
        moved->SetParameter(kReverbTime, 0.4f);
        moved->SetParameter(kRoomSize, 0.9f);
        moved->SetParameter(kSmallRooms, 1.0f);
        moved->SetProgram(p);
        EXPECT_EQ(Render(*moved), reference);

        // The designed bank's instance reaches the presets too, by index,
        // and keeps its own program.
        PluginCore designed(48000);
        ASSERT_TRUE(designed.ApplyPreset(p));
        EXPECT_EQ(designed.GetProgram(), 0);
        EXPECT_EQ(Render(designed), reference);
    }
}

TEST(FactoryPresets, AreTheProgramsOfAFactoryInstance)
{
    const auto core = FactoryCore();
    EXPECT_EQ(core->NumPrograms(), kNumFactoryPresets);
    EXPECT_EQ(PluginCore(48000).NumPrograms(), kNumPrograms);
    char name[kMaxProgramName + 1];
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        ASSERT_TRUE(core->GetProgramTitle(p, name));
        EXPECT_STREQ(name, FactoryPresetAt(p).name);
        ASSERT_TRUE(core->GetProgramName(p, name));
        EXPECT_STREQ(name, FactoryPresetAt(p).name);
    }
    EXPECT_FALSE(core->GetProgramTitle(kNumFactoryPresets, name));
    EXPECT_FALSE(core->GetProgramTitle(-1, name));

    core->SetProgram(5);
    core->SetProgramName("Mine");
    ASSERT_TRUE(core->GetProgramName(5, name));
    EXPECT_STREQ(name, FactoryPresetAt(5).name) << "the presets keep their names";
    const std::vector<float> before = Values(*core);
    core->SetProgram(kNumFactoryPresets);
    core->SetProgram(-1);
    EXPECT_FALSE(core->ApplyPreset(kNumFactoryPresets));
    EXPECT_EQ(core->GetProgram(), 5);
    EXPECT_EQ(Values(*core), before);
}

TEST(FactoryState, IsVersionedAndSoundsAsSaved)
{
    const auto core = FactoryCore();
    core->SetProgram(7);
    core->SetParameter(kDamping, 0.55f);
    const std::vector<float> sound = Render(*core);
    const Bytes blob = Save(*core, StateScope::kBank);
    ASSERT_EQ(blob.size(), kFactoryStateSize);
    EXPECT_EQ(blob[4], kFactoryStateVersion);
    EXPECT_EQ(Save(*core, StateScope::kProgram), blob) << "one state whatever the scope asked";

    // Presets are added after the others, so a build that had fewer wrote
    // the same state but for their number, and named the same preset.
    Bytes older = blob;
    older[20] = 10;
    SealState(older.data(), older.size());
    for (const Bytes& saved : {blob, older}) {
        SCOPED_TRACE(saved == blob ? "this build's" : "a build's with ten presets");
        const auto reopened = FactoryCore();
        ASSERT_TRUE(reopened->LoadState(saved.data(), saved.size(), StateScope::kBank));
        EXPECT_EQ(reopened->GetProgram(), 7);
        EXPECT_EQ(Values(*reopened), Values(*core));
        EXPECT_EQ(Render(*reopened), sound);
        EXPECT_EQ(Save(*reopened, StateScope::kBank), blob);
    }

    // The VST 2 module's bank does not take it.
    PluginCore designed(48000);
    const std::vector<float> designedValues = Values(designed);
    EXPECT_FALSE(designed.LoadState(blob.data(), blob.size(), StateScope::kBank));
    EXPECT_FALSE(designed.LoadState(blob.data(), blob.size(), StateScope::kProgram));
    EXPECT_EQ(Values(designed), designedValues);
}

// Sessions saved before the presets hold the designed bank's state
// (version 1, or 2 with small rooms): they reopen with their sound, and the
// program they were on.
TEST(FactoryState, StatesSavedBeforeThePresetsSoundAsSaved)
{
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "version 2" : "version 1");
        PluginCore old(48000);
        old.SetProgram(11);
        old.SetParameter(kReverbTime, 0.3f);
        old.SetParameter(kRoomSize, 0.4f);
        old.SetParameter(6, 0.8f);
        if (small)
            old.SetParameter(kSmallRooms, 1.0f);
        const std::vector<float> sound = Render(old);
        for (const StateScope scope : {StateScope::kBank, StateScope::kProgram}) {
            const Bytes blob = Save(old, scope);
            EXPECT_EQ(blob[4], small ? 2 : 1);
            const auto core = FactoryCore();
            core->SetProgram(3);
            ASSERT_TRUE(core->LoadState(blob.data(), blob.size(), StateScope::kBank));
            EXPECT_EQ(Values(*core), Values(old));
            EXPECT_EQ(Render(*core), sound);
            EXPECT_EQ(core->GetProgram(), scope == StateScope::kBank ? 11 : 3);
        }
    }
}

TEST(FactoryState, DamagedOrForeignStateChangesNothing)
{
    const auto source = FactoryCore();
    source->SetProgram(9);
    const Bytes good = Save(*source, StateScope::kBank);

    const auto core = FactoryCore();
    core->SetProgram(2);
    const std::vector<float> values = Values(*core);
    const auto refused = [&](Bytes blob, const char* why) {
        EXPECT_FALSE(core->LoadState(blob.data(), blob.size(), StateScope::kBank)) << why;
        EXPECT_EQ(Values(*core), values) << why;
        EXPECT_EQ(core->GetProgram(), 2) << why;
    };
    const auto reCrc = [](Bytes blob) {
        const std::uint32_t crc = StateChecksum(blob.data(), blob.size());
        for (int i = 0; i < 4; ++i)
            blob[16 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
        return blob;
    };
    Bytes flipped = good;
    flipped[30] ^= 0x10;
    refused(flipped, "a flipped bit");
    refused(Bytes(good.begin(), good.end() - 1), "cut short");
    Bytes longer = good;
    longer.push_back(0);
    refused(longer, "too long");
    Bytes otherBank = good;
    otherBank[20] = static_cast<std::uint8_t>(kNumFactoryPresets + 1);
    refused(reCrc(otherBank), "a bank of more presets than this build's");
    Bytes beyond = good;
    beyond[24] = static_cast<std::uint8_t>(kNumFactoryPresets);
    refused(reCrc(beyond), "a program beyond the bank");
    Bytes beyondItsOwn = good;
    beyondItsOwn[20] = 9;
    refused(reCrc(beyondItsOwn), "a program beyond the smaller bank it names");
    Bytes wrongScope = good;
    wrongScope[12] = 0;
    refused(reCrc(wrongScope), "version 3 with the bank's scope");
    Bytes nanTime = good;
    const std::size_t time = 28 + 4 * kReverbTime;
    for (int i = 0; i < 4; ++i)
        nanTime[time + i] = 0xFF;
    refused(reCrc(nanTime), "a Time no parameter can hold");
    Bytes foreign = good;
    std::memcpy(foreign.data(), "XRVL", 4);
    refused(foreign, "another plug-in's");
}

} // namespace
} // namespace corvalen
