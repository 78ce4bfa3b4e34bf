#pragma once

// The host's whole floating-point mode as one word, for the tests that set
// one before calling the engine and check it is handed back: MXCSR on x86;
// on 64-bit ARM FPCR, with FPSR's sticky flags in the upper half.

#include "engine/FpMode.h"

#include <cstdint>

#if CORVALEN_X86_SIMD
#include <xmmintrin.h>
#endif

namespace corvalen::test {

#if CORVALEN_X86_SIMD
inline std::uint64_t ReadFpMode() { return _mm_getcsr(); }
inline void WriteFpMode(std::uint64_t mode) { _mm_setcsr(static_cast<unsigned>(mode)); }
inline constexpr std::uint64_t kDefaultFpMode = 0x1F80;
inline constexpr const char* kFpModeName = "MXCSR";
// Toward zero, down, up.
inline constexpr std::uint64_t kOtherRoundings[] = {0x1F80 | 0x6000, 0x1F80 | 0x2000, 0x1F80 | 0x4000};
#define CORVALEN_TEST_FP_MODE 1
#elif CORVALEN_ARM64_FPCR
inline std::uint64_t ReadFpMode()
{
    std::uint64_t control, status;
    __asm__ __volatile__("mrs %0, fpcr\n\tmrs %1, fpsr" : "=r"(control), "=r"(status) : : "memory");
    return control | status << 32;
}
inline void WriteFpMode(std::uint64_t mode)
{
    __asm__ __volatile__("msr fpcr, %0\n\tmsr fpsr, %1" : : "r"(mode & 0xFFFFFFFFu), "r"(mode >> 32) : "memory");
}
inline constexpr std::uint64_t kDefaultFpMode = 0;
inline constexpr const char* kFpModeName = "FPCR:FPSR";
// FPCR's RMode, bits 22 and 23: toward zero, down, up.
inline constexpr std::uint64_t kOtherRoundings[] = {3u << 22, 2u << 22, 1u << 22};
#define CORVALEN_TEST_FP_MODE 1
#endif

} // namespace corvalen::test
