#pragma once

#include "ProgramBank.h"
#include "Settings.h"

#include <cstddef>
#include <cstdint>

namespace corvalen {

// The plug-in's saved state in a layout of its own, little-endian whatever
// the machine:
//   "CRVL", version, length of the whole blob, scope, CRC-32 of every byte
//   but the CRC's own four (each a 32-bit word), then by scope
//   bank:    current program; 16 programs of 8 values and a 24-byte name
//   program: the current program's 24-byte name
//   and for both the settings in force: 8 values, how the tap gains' decay
//   was set (0 as built, 1 by a reverb time) and that reverb time.
// Names are zero-padded. A blob is taken only when every field checks out.
enum class StateScope : std::uint32_t { kBank = 0, kProgram = 1 };

struct StateImage {
    StateScope scope = StateScope::kBank;
    int currentProgram = 0;   // bank only
    ProgramBank programs;     // bank: all; program: only [0], holding the current program's name
    Settings live;
};

inline constexpr std::uint32_t kStateVersion = 1;
inline constexpr std::size_t kStateHeaderSize = 20;
inline constexpr std::size_t kNameBytes = kMaxProgramName;
inline constexpr std::size_t kLiveBytes = 4 * kNumParameters + 8;
inline constexpr std::size_t kProgramBytes = 4 * kNumParameters + kNameBytes;
inline constexpr std::size_t kBankStateSize = kStateHeaderSize + 4 + kNumPrograms * kProgramBytes + kLiveBytes;
inline constexpr std::size_t kProgramStateSize = kStateHeaderSize + kNameBytes + kLiveBytes;
inline constexpr std::size_t kMaxStateSize = kBankStateSize;

// The CRC-32 a blob carries: of every byte but the CRC's own four.
std::uint32_t StateChecksum(const std::uint8_t* blob, std::size_t size);

// Writes the blob (kBankStateSize or kProgramStateSize bytes) and returns its size.
std::size_t EncodeState(const StateImage& image, std::uint8_t* out);

// Fills `image` from a blob that checks out in every field; false for
// anything else, `image` then unspecified.
bool DecodeState(const std::uint8_t* data, std::size_t size, StateImage& image);

} // namespace corvalen
