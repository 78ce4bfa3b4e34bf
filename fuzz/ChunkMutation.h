#pragma once

// Damage a host or a file could do to a saved state, as both fuzz targets
// apply it: `value` > 0 changes the byte at `value` (modulo the size) by
// the low byte of `bits`, or with kReplaceWord puts `bits` in the 32-bit
// word there; `value` < 0 cuts or grows the blob to -value - 1 bytes
// (modulo 2048), new bytes the low byte of `bits`; 0 leaves it. With
// kReseal the blob is sealed again afterwards, its length and CRC made to
// say what it holds, so that the checks of the fields behind them are what
// take or refuse it.

#include "core/StateBlob.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvalen::fuzz {

inline constexpr std::uint32_t kReseal = 0x100;
inline constexpr std::uint32_t kReplaceWord = 0x200;

// True when the blob was resealed.
inline bool Mutate(std::vector<std::uint8_t>& blob, long long value, std::uint32_t bits)
{
    if (value > 0 && !blob.empty()) {
        std::size_t at = static_cast<std::size_t>(value) % blob.size();
        if (bits & kReplaceWord) {
            // A whole field, little-endian as the blob holds it.
            at &= ~std::size_t{3};
            for (std::size_t i = 0; i < 4 && at + i < blob.size(); ++i)
                blob[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
        } else {
            blob[at] ^= static_cast<std::uint8_t>(bits ? bits : 1);
        }
    } else if (value < 0) {
        blob.resize(static_cast<std::size_t>(-(value + 1)) % 2048, static_cast<std::uint8_t>(bits));
    }
    const bool sealed = (bits & kReseal) && blob.size() >= kStateHeaderSize;
    if (sealed)
        SealState(blob.data(), blob.size());
    return sealed;
}

} // namespace corvalen::fuzz
