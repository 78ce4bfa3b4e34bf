#pragma once

#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <xmmintrin.h>
#define CORVALEN_X86_SIMD 1
#elif defined(__aarch64__)
#define CORVALEN_ARM64_FPCR 1
#endif

namespace corvalen {

// The floating-point mode every signal operation of the engine runs in,
// set on entry and the host's own mode put back on exit, sticky flags and
// all. Whatever the host left behind, the engine rounds to nearest and
// traps nothing. Subnormal results are flushed to zero and subnormal
// operands read as zero: a decaying tail would otherwise walk its damper
// states into the subnormal range and stay there (a coefficient above 0.5
// has the smallest subnormal as a fixed point), which costs a microcode
// assist per operation on many CPUs. Both paths, Do and the block path,
// compute under this mode, so their bits agree.
//
// Mode is written as x86's MXCSR. On 64-bit ARM the same mode is FPCR with
// round to nearest, no trap enabled and FZ where MXCSR flushes (FZ flushes
// subnormal operands and results alike, as FTZ and DAZ together do); the
// sticky flags live apart in FPSR and are put back too.
template <std::uint32_t Mode>
class ScopedFpMode {
public:
#if CORVALEN_X86_SIMD
    static constexpr std::uint32_t kMode = Mode;

    ScopedFpMode() : saved_(_mm_getcsr())
    {
        _mm_setcsr(kMode);
    }
    ~ScopedFpMode() { _mm_setcsr(saved_); }
#elif CORVALEN_ARM64_FPCR
    static constexpr std::uint64_t kFlushToZero = 1u << 24;
    static constexpr std::uint64_t kMode = (Mode & 0x8040u) != 0 ? kFlushToZero : 0;

    // Each access clobbers memory: the compiler keeps every load and store
    // of the signal, and so the arithmetic between them, inside the scope
    // (GCC's FPCR builtins let arithmetic move across them).
    ScopedFpMode()
    {
        __asm__ __volatile__("mrs %0, fpcr\n\tmrs %1, fpsr" : "=r"(savedControl_), "=r"(savedStatus_) : : "memory");
        __asm__ __volatile__("msr fpcr, %0" : : "r"(kMode) : "memory");
    }
    ~ScopedFpMode()
    {
        __asm__ __volatile__("msr fpcr, %0\n\tmsr fpsr, %1" : : "r"(savedControl_), "r"(savedStatus_) : "memory");
    }
#else
    ScopedFpMode() = default;
#endif
    ScopedFpMode(const ScopedFpMode&) = delete;
    ScopedFpMode& operator=(const ScopedFpMode&) = delete;

private:
#if CORVALEN_X86_SIMD
    std::uint32_t saved_;
#elif CORVALEN_ARM64_FPCR
    std::uint64_t savedControl_;
    std::uint64_t savedStatus_;
#endif
};

// Round to nearest, all exceptions masked, flush-to-zero, denormals-are-zero.
using EngineFpMode = ScopedFpMode<0x8000u | 0x1F80u | 0x0040u>;

// The tuning and the display texts: round to nearest and nothing trapped, so
// that the double-double pow and log give their bits whatever mode the host
// left behind, but plain IEEE subnormals, so that a tiny normalized value is
// kept and shown as the host sent it.
using TuningFpMode = ScopedFpMode<0x1F80u>;

} // namespace corvalen
