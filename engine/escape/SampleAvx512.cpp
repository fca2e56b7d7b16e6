// SPDX-License-Identifier: MIT
// Built with -mavx512f -mavx512dq -mfma; run only after the CPU said it has
// AVX-512 F and DQ.
#include "PerturbedLanes.h"
#include "SampleChunks.h"

#include <immintrin.h>

namespace {

// A step is five FMAs and a product, a chain of three FMA latencies (12
// cycles); with both 512-bit FMA ports taking 6 operations a vector a step,
// four vectors in flight keep them fed while the compares and masked moves
// go to the other ports.
struct Avx512Float {
    using T = float;
    using V = __m512;
    static constexpr int kLanes = 16;
    static V splat(T f) { return _mm512_set1_ps(f); }
    static V loadu(const T* p) { return _mm512_loadu_ps(p); }
    static void store(T* p, V a) { _mm512_storeu_ps(p, a); }
    static V fmadd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm512_fnmadd_ps(a, b, c); }
    static V mul(V a, V b) { return _mm512_mul_ps(a, b); }

    using Mask = __mmask16;
    static V blend(Mask m, V a, V b) { return _mm512_mask_mov_ps(a, m, b); }
    static Mask maskOfBits(std::uint32_t bits) { return static_cast<Mask>(bits & 0xFFFFu); }
    static std::uint32_t bitsOf(Mask m) { return m; }
    static bool none(Mask m) { return m == 0; }
    static Mask andNot(Mask a, Mask b) { return static_cast<Mask>(a & ~b); }
    static Mask within(V a, V b, Mask m) { return _mm512_mask_cmp_ps_mask(m, a, b, _CMP_NGT_UQ); }

    using VI = __m512i;
    static VI splatCount(std::uint32_t n) { return _mm512_set1_epi32(static_cast<int>(n)); }
    static VI recordWhere(VI old, Mask m, VI now) { return _mm512_mask_mov_epi32(old, m, now); }
    static void storeCounts(std::uint32_t* out, VI v) { _mm512_storeu_si512(out, v); }
};

struct Avx512Double {
    using T = double;
    using V = __m512d;
    static constexpr int kLanes = 8;
    static V splat(T f) { return _mm512_set1_pd(f); }
    static V loadu(const T* p) { return _mm512_loadu_pd(p); }
    static void store(T* p, V a) { _mm512_storeu_pd(p, a); }
    static V fmadd(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm512_fnmadd_pd(a, b, c); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }

    using Mask = __mmask8;
    static V blend(Mask m, V a, V b) { return _mm512_mask_mov_pd(a, m, b); }
    static Mask maskOfBits(std::uint32_t bits) { return static_cast<Mask>(bits & 0xFFu); }
    static std::uint32_t bitsOf(Mask m) { return m; }
    static bool none(Mask m) { return m == 0; }
    static Mask andNot(Mask a, Mask b) { return static_cast<Mask>(a & ~b); }
    static Mask within(V a, V b, Mask m) { return _mm512_mask_cmp_pd_mask(m, a, b, _CMP_NGT_UQ); }

    // Counters in 64-bit lanes, so that the masks of eight doubles apply to
    // them as they are.
    using VI = __m512i;
    static VI splatCount(std::uint32_t n) { return _mm512_set1_epi64(static_cast<long long>(n)); }
    static VI recordWhere(VI old, Mask m, VI now) { return _mm512_mask_mov_epi64(old, m, now); }
    static void storeCounts(std::uint32_t* out, VI v)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_maskz_cvtepi64_epi32(0xFF, v));
    }
};

void runFloat(const LaneRun<float>& r) { SampleRunner<Avx512Float, 4>::run(r); }
void runDouble(const LaneRun<double>& r) { SampleRunner<Avx512Double, 4>::run(r); }

void runPerturbed(const PerturbedBatch& b) { perturbedSideBySide<8>(b); }

}  // namespace

const SamplePath& avx512SamplePath()
{
    static constexpr SamplePath path{"avx512", runFloat, runDouble, runPerturbed};
    return path;
}
