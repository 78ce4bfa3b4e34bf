// The block path's stages on SSE2, the baseline of every x86 target
// (the 32-bit Windows DLL included).

#include "engine/FpMode.h"
#include "engine/FrameMath.h"
#include "engine/Modulation.h"
#include "engine/Stages.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#if CORVALEN_X86_SIMD
#include <emmintrin.h>

namespace corvalen {
namespace {

struct Sse2 {
    using V = __m128;
    static constexpr std::int32_t kLanes = 4;
    static V Load(const float* p) { return _mm_loadu_ps(p); }
    static void Store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V Set(float x) { return _mm_set1_ps(x); }
    static V Add(V a, V b) { return _mm_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V And(V a, V b) { return _mm_and_ps(a, b); }
    static V AndNot(V mask, V x) { return _mm_andnot_ps(mask, x); }
    static V Xor(V a, V b) { return _mm_xor_ps(a, b); }
    static bool AllSet(V m) { return _mm_movemask_ps(m) == 0xF; }
    static V CmpLe(V a, V b) { return _mm_cmple_ps(a, b); }
    static V CmpNle(V a, V b) { return _mm_cmpnle_ps(a, b); }
    static V Abs(V x) { return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }

    // One frame of the four feedback lines, the unit of the damper
    // recursion, and OnePoleStep on all four at once.
    using Frame = __m128;
    static Frame LoadFrame(const float* p) { return _mm_loadu_ps(p); }
    static void StoreFrame(float* p, Frame f) { _mm_storeu_ps(p, f); }
    static Frame OnePoleFrame(Frame c, Frame s, Frame share) { return _mm_add_ps(_mm_mul_ps(c, s), share); }
    static Frame FrameAdd(Frame a, Frame b) { return _mm_add_ps(a, b); }
    static Frame FrameSub(Frame a, Frame b) { return _mm_sub_ps(a, b); }
    static Frame FrameMul(Frame a, Frame b) { return _mm_mul_ps(a, b); }
    // Four frames of four lines, turned: f[i] holds frame i of lines 0 to 3.
    static void ToFrames(V r0, V r1, V r2, V r3, Frame f[kLanes])
    {
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        f[0] = r0;
        f[1] = r1;
        f[2] = r2;
        f[3] = r3;
    }
    static void FromFrames(const Frame f[kLanes], V& r0, V& r1, V& r2, V& r3)
    {
        r0 = f[0];
        r1 = f[1];
        r2 = f[2];
        r3 = f[3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    }
    // The lines' W frames turned into W frames of the lines, in place.
    static void Transpose(V (&r)[kLanes]) { _MM_TRANSPOSE4_PS(r[0], r[1], r[2], r[3]); }
    // v with its last four lanes from p: all of them.
    static V WithLastFour(V, const float* p) { return _mm_loadu_ps(p); }
};
static_assert(sizeof(Sse2::V) <= kRowAlignment);

#include "engine/StageKernels.h"
#include "engine/SmoothingKernels.h"
#include "engine/DenseLineKernels.h"

} // namespace

const Stages kSse2Stages = Kernels<Sse2>::Table("sse2", SmoothingKernels<Sse2>::Stretch,
                                                SmoothingKernels<Sse2>::ModulatedStretch, DenseLineKernels<Sse2>::Run);

} // namespace corvalen
#endif
