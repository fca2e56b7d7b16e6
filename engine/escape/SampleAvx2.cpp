// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma; run only after the CPU said it has AVX2 and FMA3.
#include "PerturbedLanes.h"
#include "SampleChunks.h"

#include <immintrin.h>

namespace {

// Masks are vectors of all-ones lanes, as the compares give them.
struct Avx2Float {
    using T = float;
    using V = __m256;
    static constexpr int kLanes = 8;
    static V splat(T f) { return _mm256_set1_ps(f); }
    static V loadu(const T* p) { return _mm256_loadu_ps(p); }
    static void store(T* p, V a) { _mm256_storeu_ps(p, a); }
    static V fmadd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }

    using Mask = __m256;
    static V blend(Mask m, V a, V b) { return _mm256_blendv_ps(a, b, m); }
    static Mask maskOfBits(std::uint32_t bits)
    {
        const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lane);
        return _mm256_castsi256_ps(_mm256_cmpeq_epi32(set, lane));
    }
    static std::uint32_t bitsOf(Mask m) { return static_cast<std::uint32_t>(_mm256_movemask_ps(m)); }
    static bool none(Mask m) { return _mm256_testz_ps(m, m) != 0; }
    static Mask andNot(Mask a, Mask b) { return _mm256_andnot_ps(b, a); }
    static Mask within(V a, V b, Mask m) { return _mm256_and_ps(m, _mm256_cmp_ps(a, b, _CMP_NGT_UQ)); }

    using VI = __m256i;
    static VI splatCount(std::uint32_t n) { return _mm256_set1_epi32(static_cast<int>(n)); }
    static VI recordWhere(VI old, Mask m, VI now)
    {
        return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(old), _mm256_castsi256_ps(now), m));
    }
    static void storeCounts(std::uint32_t* out, VI v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }
};

struct Avx2Double {
    using T = double;
    using V = __m256d;
    static constexpr int kLanes = 4;
    static V splat(T f) { return _mm256_set1_pd(f); }
    static V loadu(const T* p) { return _mm256_loadu_pd(p); }
    static void store(T* p, V a) { _mm256_storeu_pd(p, a); }
    static V fmadd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }

    using Mask = __m256d;
    static V blend(Mask m, V a, V b) { return _mm256_blendv_pd(a, b, m); }
    static Mask maskOfBits(std::uint32_t bits)
    {
        const __m256i lane = _mm256_setr_epi64x(1, 2, 4, 8);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi64x(bits), lane);
        return _mm256_castsi256_pd(_mm256_cmpeq_epi64(set, lane));
    }
    static std::uint32_t bitsOf(Mask m) { return static_cast<std::uint32_t>(_mm256_movemask_pd(m)); }
    static bool none(Mask m) { return _mm256_testz_pd(m, m) != 0; }
    static Mask andNot(Mask a, Mask b) { return _mm256_andnot_pd(b, a); }
    static Mask within(V a, V b, Mask m) { return _mm256_and_pd(m, _mm256_cmp_pd(a, b, _CMP_NGT_UQ)); }

    // 64-bit counters, so the double lanes' masks blend them as they are.
    using VI = __m256i;
    static VI splatCount(std::uint32_t n) { return _mm256_set1_epi64x(n); }
    static VI recordWhere(VI old, Mask m, VI now)
    {
        return _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(old), _mm256_castsi256_pd(now), m));
    }
    static void storeCounts(std::uint32_t* out, VI v)
    {
        // The low halves of the four 64-bit lanes.
        const __m256i low = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(low));
    }
};

void runFloat(const LaneRun<float>& r) { SampleRunner<Avx2Float, 4>::run(r); }
void runDouble(const LaneRun<double>& r) { SampleRunner<Avx2Double, 4>::run(r); }

void runPerturbed(const PerturbedBatch& b) { perturbedSideBySide<8>(b); }

}  // namespace

const SamplePath& avx2SamplePath()
{
    static constexpr SamplePath path{"avx2", runFloat, runDouble, runPerturbed};
    return path;
}
