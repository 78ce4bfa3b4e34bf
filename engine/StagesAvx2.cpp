// The block path's stages on AVX2, eight frames a lane set, for x86-64
// Linux builds on processors that have it. The same operations in the same
// order as SSE2 and Do (no FMA: it would round once where Do rounds twice).
// Everything included first: the target pragma then covers only the code
// of this file, never an inline function shared with other files.

#include "FpMode.h"
#include "Stages.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

#pragma GCC target("avx2")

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
    static V Or(V a, V b) { return _mm256_or_ps(a, b); }
    static V CmpLe(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static V CmpNle(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_NLE_UQ); }
    static V Abs(V x) { return _mm256_and_ps(x, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF))); }
    static V SubnormalBits(V magnitude)
    {
        const __m256i shifted = _mm256_add_epi32(_mm256_castps_si256(magnitude), _mm256_set1_epi32(0x7FFFFFFF));
        return _mm256_castsi256_ps(
            _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(0x807FFFFFu)), shifted));
    }
};

#include "StageKernels.h"

} // namespace

const Stages kAvx2Stages = Kernels<Avx2>::Table("avx2");

} // namespace corvalen
