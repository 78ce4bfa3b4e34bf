// Small rooms in the core: a setting like the others, kept in programs and
// in the saved state. A state that does not use it is written as it always
// was (version 1), so older builds read it; one that does is version 2,
// checked field by field like the rest; an old state loads with it off.

#include "core/PluginCore.h"
#include "core/StateBlob.h"
#include "tests/core/CoreState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corvalen {
namespace {

using core_test::Bytes;
using core_test::Render;
using core_test::Save;

// Offsets in a version 2 bank: the header, the current program, then each
// program's nine values and name; the live settings last.
constexpr std::size_t kProgramStride = 4 * kSmallRoomsValues + kNameBytes;
constexpr std::size_t SmallRoomsOfProgram(int p) { return kStateHeaderSize + 4 + p * kProgramStride + 4 * kSmallRooms; }
constexpr std::size_t kLiveSmallRooms = BankStateSize(kSmallRoomsValues) - 8 - 4 * kSmallRoomsValues + 4 * kSmallRooms;

Bytes Forged(Bytes blob, std::size_t offset, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        blob[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
    const std::uint32_t crc = StateChecksum(blob.data(), blob.size());
    for (int i = 0; i < 4; ++i)
        blob[16 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return blob;
}

TEST(SmallRoomsState, OffIsWrittenAsBeforeAndOnRoundTrips)
{
    PluginCore core(48000);
    core.SetParameter(kRoomSize, 0.1f);
    const std::vector<float> large = Render(core);
    const Bytes before = Save(core, StateScope::kBank);
    ASSERT_EQ(before.size(), kBankStateSize);
    EXPECT_EQ(before[4], 1) << "no small rooms anywhere: version 1";

    core.SetParameter(kSmallRooms, 1.0f);
    EXPECT_EQ(core.GetParameter(kSmallRooms), 1.0f);
    const std::vector<float> small = Render(core);
    EXPECT_NE(small, large);
    const Bytes bank = Save(core, StateScope::kBank);
    const Bytes program = Save(core, StateScope::kProgram);
    ASSERT_EQ(bank.size(), BankStateSize(kSmallRoomsValues));
    ASSERT_EQ(program.size(), ProgramStateSize(kSmallRoomsValues));
    EXPECT_EQ(bank[4], 2);

    PluginCore reopened(48000);
    ASSERT_TRUE(reopened.LoadState(bank.data(), bank.size(), StateScope::kBank));
    EXPECT_EQ(reopened.GetParameter(kSmallRooms), 1.0f);
    EXPECT_EQ(Render(reopened), small);
    EXPECT_EQ(Save(reopened, StateScope::kBank), bank);

    // An old session: small rooms off, the sound as it was saved.
    ASSERT_TRUE(reopened.LoadState(before.data(), before.size(), StateScope::kBank));
    EXPECT_EQ(reopened.GetParameter(kSmallRooms), 0.0f);
    EXPECT_EQ(Render(reopened), large);

    // A program's state carries it into the current program.
    PluginCore other(48000);
    ASSERT_TRUE(other.LoadState(program.data(), program.size(), StateScope::kProgram));
    EXPECT_EQ(Render(other), small);
    other.SetProgram(1);
    other.SetProgram(0);
    EXPECT_EQ(other.GetParameter(kSmallRooms), 1.0f);
}

TEST(SmallRoomsState, SetsAreASwitch)
{
    PluginCore core;
    for (const auto& [sent, held] : {std::pair{0.7f, 1.0f}, {0.2f, 0.0f}, {0.5f, 1.0f}, {0.49f, 0.0f}, {2.0f, 1.0f}}) {
        core.SetParameter(kSmallRooms, sent);
        EXPECT_EQ(core.GetParameter(kSmallRooms), held) << sent;
    }
    core.SetParameter(kSmallRooms, 1.0f);
    core.SetParameter(kSmallRooms, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(core.GetParameter(kSmallRooms), 1.0f) << "a NaN keeps the switch where it is";
}

TEST(SmallRoomsState, DamagedOrForeignVersionTwoIsRefusedAndChangesNothing)
{
    PluginCore source;
    source.SetParameter(kSmallRooms, 1.0f);
    const Bytes bank = Save(source, StateScope::kBank);
    const Bytes bad[] = {
        Forged(bank, kLiveSmallRooms, 0x3f000000u),       // 0.5: no switch holds it
        Forged(bank, SmallRoomsOfProgram(3), 0x7fc00000u), // NaN in a program
        Forged(bank, kLiveSmallRooms, 0x80000000u),       // -0: not off as written
        Forged(bank, 4, 1),                               // version 1 with version 2's length
        Forged(Bytes(bank.begin(), bank.begin() + kBankStateSize), 4, 2), // version 2 with version 1's
    };
    for (const Bytes& blob : bad) {
        PluginCore core;
        core.SetParameter(kRoomSize, 0.3f);
        const Bytes before = Save(core, StateScope::kBank);
        EXPECT_FALSE(core.LoadState(blob.data(), blob.size(), StateScope::kBank));
        EXPECT_EQ(Save(core, StateScope::kBank), before);
        EXPECT_EQ(core.GetParameter(kSmallRooms), 0.0f);
    }
}

} // namespace
} // namespace corvalen
