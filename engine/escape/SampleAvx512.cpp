// SPDX-License-Identifier: MIT
// Built with -mavx512f -mavx512dq -mfma; run only after the CPU said it has
// AVX-512 F and DQ.
#include "PerturbedLanes.h"
#include "SampleChunks.h"

#include <immintrin.h>

namespace {

// A step is five FMAs and a product, a chain of three FMA latencies; five
// chunks in flight keep both 512-bit FMA ports fed while the compares and
// masked moves go beside them. Measured on EscapeBench's block picture in
// useful lane-iterations a second (float, double): four chunks 3.5 G and
// 2.1 G at maxIter 256, five 4.9 G and 3.3 G, six 4.6 G and 3.1 G, eight
// (double) 2.0 G, its state no longer fitting the 32 registers.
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

void runFloat(const LaneRun<float>& r) { SampleRunner<Avx512Float, 5>::run(r); }
void runDouble(const LaneRun<double>& r) { SampleRunner<Avx512Double, 5>::run(r); }

void runPerturbed(const PerturbedBatch& b) { perturbedSideBySide<8>(b); }

}  // namespace

const SamplePath& avx512SamplePath()
{
    static constexpr SamplePath path{"avx512", runFloat, runDouble, runPerturbed};
    return path;
}
