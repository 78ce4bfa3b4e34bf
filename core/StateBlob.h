#pragma once

#include "core/ProgramBank.h"
#include "engine/Settings.h"

#include <cstddef>
#include <cstdint>

namespace corvalen {

// The plug-in's saved state in a layout of its own, little-endian whatever
// the machine:
//   "CRVL", version, length of the whole blob, scope, CRC-32 of every byte
//   but the CRC's own four (each a 32-bit word), then by scope
//   bank:    current program; 16 programs of N values and a 24-byte name
//   program: the current program's 24-byte name
//   and for both the settings in force: N values, how the tap gains' decay
//   was set (0 as built, 1 by a reverb time) and that reverb time.
// Version 1 holds the reverb's eight values (N = 8), version 2 small rooms
// after them (N = 9). A state with small rooms off everywhere is written as
// version 1, byte for byte as before, so that older builds still read it;
// a version 1 blob loads with small rooms off.
// Version 3 is the state of an instance whose programs are the factory
// presets (FactoryPresets.h), which no state needs to carry: scope 2, then
// the number of presets of the build that wrote it (a build takes its own
// number or fewer), the current one, and the settings in force with small
// rooms (N = 9).
// Version 4 is versions 1 and 2 with every setting (N = 14: the mix
// controls after small rooms), and version 5 version 3 with every setting;
// they are written only where some mix control is away from its neutral
// value, so that a state without them is the state as before, byte for
// byte, and a state of versions 1 to 3 loads with them neutral.
// Versions 6 and 7 are versions 4 and 5 with the dense voice's settings
// after the mix controls (N = 17), written only where one of them is away
// from its neutral value; a state of versions 1 to 5 loads with them
// neutral, the design's voice as it sounded.
// Names are zero-padded. A blob is taken only when every field checks out.
enum class StateScope : std::uint32_t { kBank = 0, kProgram = 1, kFactory = 2 };

struct StateImage {
    StateScope scope = StateScope::kBank;
    int currentProgram = 0;   // bank and factory
    ProgramBank programs;     // bank: all; program: only [0], holding the current program's name
    Settings live;
};

inline constexpr std::uint32_t kStateVersion = 6;
inline constexpr std::uint32_t kMixStateVersion = 4;
// The values of versions 2 and 3: the eight and small rooms; of versions
// 4 and 5: those and the mix controls.
inline constexpr int kSmallRoomsValues = kSmallRooms + 1;
inline constexpr int kMixValues = kFirstDenseSetting;
inline constexpr std::size_t kStateHeaderSize = 20;
inline constexpr std::size_t kNameBytes = kMaxProgramName;

// The sizes of a blob holding `values` values per program and in the live settings.
constexpr std::size_t BankStateSize(int values)
{
    return kStateHeaderSize + 4 + kNumPrograms * (4 * values + kNameBytes) + 4 * values + 8;
}
constexpr std::size_t ProgramStateSize(int values) { return kStateHeaderSize + kNameBytes + 4 * values + 8; }

// A state without small rooms (version 1), and the largest of all.
inline constexpr std::size_t kBankStateSize = BankStateSize(kNumParameters);
inline constexpr std::size_t kProgramStateSize = ProgramStateSize(kNumParameters);
inline constexpr std::size_t kMaxStateSize = BankStateSize(kNumSettings);

inline constexpr std::uint32_t kFactoryStateVersion = 3;
inline constexpr std::uint32_t kMixFactoryStateVersion = 5;
inline constexpr std::uint32_t kDenseFactoryStateVersion = 7;
constexpr std::size_t FactoryStateSize(int values) { return kStateHeaderSize + 8 + 4 * values + 8; }
// The factory state without the mix controls (version 3).
inline constexpr std::size_t kFactoryStateSize = FactoryStateSize(kSmallRoomsValues);
static_assert(FactoryStateSize(kNumSettings) <= kMaxStateSize);

// The CRC-32 a blob carries: of every byte but the CRC's own four.
std::uint32_t StateChecksum(const std::uint8_t* blob, std::size_t size);
// Makes the header's length and CRC say what the blob of `size` bytes (at
// least kStateHeaderSize) holds now: the last step of writing one, and what
// lets the fuzzer hand over a blob whose other fields alone are wrong.
void SealState(std::uint8_t* blob, std::size_t size);

// Writes the blob (at most kMaxStateSize bytes) and returns its size.
std::size_t EncodeState(const StateImage& image, std::uint8_t* out);

// Fills `image` from a blob that checks out in every field; false for
// anything else, `image` then unspecified.
bool DecodeState(const std::uint8_t* data, std::size_t size, StateImage& image);

} // namespace corvalen
