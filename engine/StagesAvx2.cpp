// The block path's stages on AVX2, eight frames a lane set, for x86-64
// Linux builds on processors that have it. The same operations in the same
// order as SSE2 and Do (no FMA: it would round once where Do rounds twice).
// Everything included first: the target pragma then covers only the code
// of this file, never an inline function shared with other files (those of
// FrameMath.h stay baseline code, inlined here as they are everywhere).

#include "engine/FpMode.h"
#include "engine/FrameMath.h"
#include "engine/Modulation.h"
#include "engine/Stages.h"

#include <algorithm>
#include <cstdint>
#include <immintrin.h>
#include <limits>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace corvalen {
namespace {

struct Avx2 {
    using V = __m256;
    static constexpr std::int32_t kLanes = 8;
    static V Load(const float* p) { return _mm256_loadu_ps(p); }
    static void Store(float* p, V v) { _mm256_storeu_ps(p, v); }
    static V Set(float x) { return _mm256_set1_ps(x); }
    static V Add(V a, V b) { return _mm256_add_ps(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V And(V a, V b) { return _mm256_and_ps(a, b); }
    static V AndNot(V mask, V x) { return _mm256_andnot_ps(mask, x); }
    static V Xor(V a, V b) { return _mm256_xor_ps(a, b); }
    static bool AllSet(V m) { return _mm256_movemask_ps(m) == 0xFF; }
    static V CmpLe(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static V CmpNle(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NLE_UQ); }
    static V Abs(V x) { return _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF))); }

    // One frame of the four feedback lines, the unit of the damper
    // recursion, and OnePoleStep on all four at once.
    using Frame = __m128;
    static Frame LoadFrame(const float* p) { return _mm_loadu_ps(p); }
    static void StoreFrame(float* p, Frame f) { _mm_storeu_ps(p, f); }
    static Frame OnePoleFrame(Frame c, Frame s, Frame share) { return _mm_add_ps(_mm_mul_ps(c, s), share); }
    static Frame FrameAdd(Frame a, Frame b) { return _mm_add_ps(a, b); }
    static Frame FrameSub(Frame a, Frame b) { return _mm_sub_ps(a, b); }
    static Frame FrameMul(Frame a, Frame b) { return _mm_mul_ps(a, b); }
    // Eight frames of four lines, turned: f[i] holds frame i of lines 0
    // to 3. Each 128-bit half is a 4 x 4 transpose of its own.
    static void Turn(V& r0, V& r1, V& r2, V& r3)
    {
        const V t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
        const V t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
        r0 = _mm256_shuffle_ps(t0, t2, 0x44);
        r1 = _mm256_shuffle_ps(t0, t2, 0xEE);
        r2 = _mm256_shuffle_ps(t1, t3, 0x44);
        r3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    }
    static void ToFrames(V r0, V r1, V r2, V r3, Frame f[kLanes])
    {
        Turn(r0, r1, r2, r3);
        // The upper halves first: each lower half is then the last use of
        // its register and needs no copy.
        f[4] = _mm256_extractf128_ps(r0, 1);
        f[5] = _mm256_extractf128_ps(r1, 1);
        f[6] = _mm256_extractf128_ps(r2, 1);
        f[7] = _mm256_extractf128_ps(r3, 1);
        f[0] = _mm256_castps256_ps128(r0);
        f[1] = _mm256_castps256_ps128(r1);
        f[2] = _mm256_castps256_ps128(r2);
        f[3] = _mm256_castps256_ps128(r3);
    }
    static void FromFrames(const Frame f[kLanes], V& r0, V& r1, V& r2, V& r3)
    {
        r0 = _mm256_insertf128_ps(_mm256_castps128_ps256(f[0]), f[4], 1);
        r1 = _mm256_insertf128_ps(_mm256_castps128_ps256(f[1]), f[5], 1);
        r2 = _mm256_insertf128_ps(_mm256_castps128_ps256(f[2]), f[6], 1);
        r3 = _mm256_insertf128_ps(_mm256_castps128_ps256(f[3]), f[7], 1);
        Turn(r0, r1, r2, r3);
    }
    // The lines' W frames turned into W frames of the lines, in place:
    // each 128-bit half 4 x 4 on its own, then the halves exchanged.
    static void Transpose(V (&r)[kLanes])
    {
        Turn(r[0], r[1], r[2], r[3]);
        Turn(r[4], r[5], r[6], r[7]);
        for (int j = 0; j < 4; ++j) {
            const V low = _mm256_permute2f128_ps(r[j], r[j + 4], 0x20);
            const V high = _mm256_permute2f128_ps(r[j], r[j + 4], 0x31);
            r[j] = low;
            r[j + 4] = high;
        }
    }
    // v with its last four lanes from p.
    static V WithLastFour(V v, const float* p) { return _mm256_insertf128_ps(v, _mm_loadu_ps(p), 1); }
};
static_assert(sizeof(Avx2::V) <= kRowAlignment);

#include "engine/StageKernels.h"
#include "engine/SmoothingKernels.h"
#include "engine/DenseLineKernels.h"

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#endif

const Stages kAvx2Stages = Kernels<Avx2>::Table("avx2", SmoothingKernels<Avx2>::Stretch,
                                                SmoothingKernels<Avx2>::ModulatedStretch, DenseLineKernels<Avx2>::Run);

} // namespace corvalen
