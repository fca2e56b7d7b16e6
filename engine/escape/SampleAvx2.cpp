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
    // Lane i is all ones exactly when bit i of bits is set: each lane ANDs the splatted bits with
    // its own power of two and compares for equality, so bits 5 gives lanes 0 and 2.
    static Mask maskOfBits(std::uint32_t bits)
    {
        const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i set = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lane);
        return _mm256_castsi256_ps(_mm256_cmpeq_epi32(set, lane));
    }
    static std::uint32_t bitsOf(Mask m) { return static_cast<std::uint32_t>(_mm256_movemask_ps(m)); }
    static bool none(Mask m) { return _mm256_testz_ps(m, m) != 0; }
    // The intrinsic computes ~first & second, hence the swapped arguments for a & ~b.
    static Mask andNot(Mask a, Mask b) { return _mm256_andnot_ps(b, a); }
    // NGT_UQ is true for unordered lanes, so a NaN magnitude stays inside the circle, as
    // SampleChunks.h asks of within.
    static Mask within(V a, V b, Mask m) { return _mm256_and_ps(m, _mm256_cmp_ps(a, b, _CMP_NGT_UQ)); }

    using VI = __m256i;
    static VI splatCount(std::uint32_t n) { return _mm256_set1_epi32(static_cast<int>(n)); }
    static VI recordWhere(VI old, Mask m, VI now)
    {
        // blendv selects by each 32-bit lane's sign bit; the all-ones masks make it a whole-lane
        // integer select through the float casts.
        return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(old), _mm256_castsi256_ps(now), m));
    }
    static void storeCounts(std::uint32_t* out, VI v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v); }
    static VI subCount(VI a, VI b) { return _mm256_sub_epi32(a, b); }
    static void storeWide(double* out, V v)
    {
        // Low four lanes go to out[0..3] and high four to out[4..7]; float to double is exact.
        _mm256_storeu_pd(out, _mm256_cvtps_pd(_mm256_castps256_ps128(v)));
        _mm256_storeu_pd(out + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)));
    }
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
        // Only bits 0 to 3 matter here, one per 64-bit lane.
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
        // Only the low 128 bits, four counts, are written, so out needs room for four words.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(low));
    }
    static VI subCount(VI a, VI b) { return _mm256_sub_epi64(a, b); }
    static void storeWide(double* out, V v) { _mm256_storeu_pd(out, v); }
};

// smoothLog2 (EscapeSampler.h), four lanes at a time, operation for
// operation. The exponent, a whole number below 2^11, becomes a double
// through the bits of 2^52 + e, exactly.
constexpr double kSeries[6] = {2.8853900817779268,     2.8853900817779268 / 3, 2.8853900817779268 / 5,
                               2.8853900817779268 / 7, 2.8853900817779268 / 9, 2.8853900817779268 / 11};

inline __attribute__((always_inline)) __m256d log2Lanes(__m256d x)
{
    const __m256i bits = _mm256_castpd_si256(x);
    // Shifting by 52 leaves the biased exponent, with the sign bit landing just above it, so only
    // positive x give the plain exponent: for x = 8 it is 1026, and e below becomes 3.
    const __m256i biased = _mm256_srli_epi64(bits, 52);
    const __m256d two52 = _mm256_set1_pd(4503599627370496.0);
    __m256d e = _mm256_sub_pd(
        _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(biased, _mm256_castpd_si256(two52))), two52),
        _mm256_set1_pd(1023.0));
    // The mantissa under the exponent of 1.0 gives f in [1, 2) with x = f * 2^e.
    const __m256i fraction = _mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                                             _mm256_set1_epi64x(0x3FF0000000000000ll));
    __m256d f = _mm256_castsi256_pd(fraction);
    // f at or above the square root of 2 is halved and e raised by one, keeping f near 1 and t
    // small: f = 1.5 becomes 0.75, giving t = -1/7.
    const __m256d big = _mm256_cmp_pd(f, _mm256_set1_pd(1.4142135623730951), _CMP_GE_OQ);
    f = _mm256_blendv_pd(f, _mm256_mul_pd(f, _mm256_set1_pd(0.5)), big);
    e = _mm256_add_pd(e, _mm256_and_pd(big, _mm256_set1_pd(1.0)));
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d t = _mm256_div_pd(_mm256_sub_pd(f, one), _mm256_add_pd(f, one));
    const __m256d t2 = _mm256_mul_pd(t, t);
    // Horner over t^2 from kSeries[5] down to kSeries[0], so the result is e plus t times a
    // polynomial in t^2, odd powers of t only.
    __m256d p = _mm256_set1_pd(kSeries[5]);
    for (int k = 4; k >= 0; --k)
        p = _mm256_fmadd_pd(p, t2, _mm256_set1_pd(kSeries[k]));
    return _mm256_add_pd(e, _mm256_mul_pd(t, p));
}

bool smoothValues(const std::uint32_t* ends, const double* mags, std::uint32_t n, float* out)
{
    const __m256d low = _mm256_set1_pd(0x1p-1022), high = _mm256_set1_pd(0x1.fffffffffffffp+1023);
    int special = 0;
    for (std::uint32_t k = 0; k < n; k += 4) {
        // Lanes past n stay zero and are never stored; the lane mask in the special test keeps
        // their zero magnitudes out of it.
        alignas(32) std::uint32_t e[4] = {};
        alignas(32) double m[4] = {};
        alignas(16) float v[4];
        const std::uint32_t lanes = n - k < 4 ? n - k : 4;
        for (std::uint32_t l = 0; l < lanes; ++l) {
            e[l] = ends[k + l];
            m[l] = mags[k + l];
        }
        const __m128i end = _mm_load_si128(reinterpret_cast<const __m128i*>(e));
        const __m256d mag = _mm256_load_pd(m);
        const __m256d inner = log2Lanes(mag);
        // With mag = 2^32, inner is 32, outer is log2(2) = 1 and nu = end + 1 - 1 = end.
        const __m256d outer = log2Lanes(_mm256_mul_pd(inner, _mm256_set1_pd(1.0 / 16)));
        // The ends convert as signed, so kBoundedEnd becomes -1.0 here, and those lanes are
        // replaced by the blend below.
        const __m256d nu = _mm256_sub_pd(_mm256_add_pd(_mm256_cvtepi32_pd(end), _mm256_set1_pd(1.0)), outer);
        const __m128 bounded = _mm_castsi128_ps(_mm_cmpeq_epi32(end, _mm_set1_epi32(-1)));
        // -1: kSmoothInterior.
        _mm_store_ps(v, _mm_blendv_ps(_mm256_cvtpd_ps(nu), _mm_set1_ps(-1.0f), bounded));
        // Ordered compares: zero, negative, subnormal, infinite and NaN magnitudes all fail and
        // count as special.
        const __m256d normal = _mm256_and_pd(_mm256_cmp_pd(mag, low, _CMP_GE_OQ), _mm256_cmp_pd(mag, high, _CMP_LE_OQ));
        // movemask xor 0xF marks the lanes that are not normal; bounded lanes are dropped, and for
        // lanes = 3 the mask 0b0111 drops the padded fourth lane.
        special |= (_mm256_movemask_pd(normal) ^ 0xF) & ~_mm_movemask_ps(bounded) & ((1 << lanes) - 1);
        for (std::uint32_t l = 0; l < lanes; ++l)
            out[k + l] = v[l];
    }
    return special != 0;
}

// Four chunks in flight, SampleRunner's K.
void runFloat(const LaneRun<float>& r) { SampleRunner<Avx2Float, 4>::run(r); }
void runDouble(const LaneRun<double>& r) { SampleRunner<Avx2Double, 4>::run(r); }

void runPerturbed(const PerturbedBatch& b) { perturbedSideBySide<8>(b); }

}  // namespace

const SamplePath& avx2SamplePath()
{
    // A function-local constexpr static, so the returned reference stays valid for the program's
    // whole run.
    static constexpr SamplePath path{"avx2", runFloat, runDouble, runPerturbed, smoothValues};
    return path;
}
