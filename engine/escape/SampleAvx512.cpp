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
    static VI subCount(VI a, VI b) { return _mm512_sub_epi32(a, b); }
    static void storeWide(double* out, V v)
    {
        alignas(64) float f[16];
        _mm512_store_ps(f, v);
        _mm512_storeu_pd(out, _mm512_maskz_cvtps_pd(0xFF, _mm256_load_ps(f)));
        _mm512_storeu_pd(out + 8, _mm512_maskz_cvtps_pd(0xFF, _mm256_load_ps(f + 8)));
    }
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
    static VI subCount(VI a, VI b) { return _mm512_sub_epi64(a, b); }
    static void storeWide(double* out, V v) { _mm512_storeu_pd(out, v); }
};

// smoothLog2 (EscapeSampler.h), eight lanes at a time, operation for
// operation.
constexpr double kSeries[6] = {2.8853900817779268,     2.8853900817779268 / 3, 2.8853900817779268 / 5,
                               2.8853900817779268 / 7, 2.8853900817779268 / 9, 2.8853900817779268 / 11};

inline __attribute__((always_inline)) __m512d log2Lanes(__m512d x)
{
    const __m512i bits = _mm512_castpd_si512(x);
    __m512i e = _mm512_sub_epi64(_mm512_maskz_srli_epi64(0xFF, bits, 52), _mm512_set1_epi64(1023));
    const __m512i fraction = _mm512_or_si512(_mm512_and_si512(bits, _mm512_set1_epi64(0x000FFFFFFFFFFFFFll)),
                                             _mm512_set1_epi64(0x3FF0000000000000ll));
    __m512d f = _mm512_castsi512_pd(fraction);
    const __mmask8 big = _mm512_cmp_pd_mask(f, _mm512_set1_pd(1.4142135623730951), _CMP_GE_OQ);
    f = _mm512_mask_mul_pd(f, big, f, _mm512_set1_pd(0.5));
    e = _mm512_mask_add_epi64(e, big, e, _mm512_set1_epi64(1));
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d t = _mm512_div_pd(_mm512_sub_pd(f, one), _mm512_add_pd(f, one));
    const __m512d t2 = _mm512_mul_pd(t, t);
    __m512d p = _mm512_set1_pd(kSeries[5]);
    for (int k = 4; k >= 0; --k)
        p = _mm512_fmadd_pd(p, t2, _mm512_set1_pd(kSeries[k]));
    return _mm512_add_pd(_mm512_cvtepi64_pd(e), _mm512_mul_pd(t, p));
}

bool smoothValues(const std::uint32_t* ends, const double* mags, std::uint32_t n, float* out)
{
    const __m512d low = _mm512_set1_pd(0x1p-1022), high = _mm512_set1_pd(0x1.fffffffffffffp+1023);
    __mmask8 special = 0;
    for (std::uint32_t k = 0; k < n; k += 8) {
        const std::uint32_t lanes = n - k < 8 ? n - k : 8;
        const __mmask8 in = static_cast<__mmask8>((1u << lanes) - 1u);
        alignas(32) std::uint32_t tail[8] = {};
        const std::uint32_t* endsHere = ends + k;
        if (lanes < 8) {
            for (std::uint32_t l = 0; l < lanes; ++l)
                tail[l] = ends[k + l];
            endsHere = tail;
        }
        const __m256i end = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(endsHere));
        const __m512d mag = _mm512_maskz_loadu_pd(in, mags + k);
        const __m512d inner = log2Lanes(mag);
        const __m512d outer = log2Lanes(_mm512_mul_pd(inner, _mm512_set1_pd(1.0 / 16)));
        const __m512d nu = _mm512_sub_pd(_mm512_add_pd(_mm512_maskz_cvtepi32_pd(0xFF, end), _mm512_set1_pd(1.0)), outer);
        const __mmask8 bounded = _mm512_cmpeq_epi64_mask(_mm512_maskz_cvtepu32_epi64(0xFF, end),
                                                        _mm512_set1_epi64(0xFFFFFFFFll));
        const __mmask8 normal = _mm512_cmp_pd_mask(mag, low, _CMP_GE_OQ) & _mm512_cmp_pd_mask(mag, high, _CMP_LE_OQ);
        special |= in & ~bounded & ~normal;
        // -1: kSmoothInterior.
        const __m512 value = _mm512_mask_mov_ps(_mm512_castps256_ps512(_mm512_maskz_cvtpd_ps(0xFF, nu)),
                                                static_cast<__mmask16>(bounded), _mm512_set1_ps(-1.0f));
        _mm512_mask_storeu_ps(out + k, static_cast<__mmask16>(in), value);
    }
    return special != 0;
}

void runFloat(const LaneRun<float>& r) { SampleRunner<Avx512Float, 5>::run(r); }
void runDouble(const LaneRun<double>& r) { SampleRunner<Avx512Double, 5>::run(r); }

// A perturbed batch in chunks of eight samples, one lane each, as
// perturbedOneByOne (PerturbedLanes.h) takes them operation for operation:
// the lanes of a chunk start together, so they share the step count and
// the steps at which z is kept for the cycle test, while each has its own
// place p in the reference orbits, read by gathers. A lane that escaped,
// fell into a cycle or took maxIter steps is out of the live mask; its
// gathers are masked, so its p never reads past the orbits. Processor time
// of 1920 x 1080 at zoom 1e30, maxIter 1000: 1.63 s with eight samples side
// by side in scalar code; in chunks, 1.06 s with two in flight, 0.88 s with
// three, 0.80 s with four, 0.83 s with five or six.
struct PerturbedChunks {
    static constexpr int K = 4;

    static void run(const PerturbedBatch& b)
    {
        if (b.maxIter <= 0) {
            perturbedOneByOne(b);
            return;
        }
        const __m512d zero = _mm512_setzero_pd(), four = _mm512_set1_pd(4.0), near = _mm512_set1_pd(kCycleDistance2);
        const __m512i one = _mm512_set1_epi64(1), critical = _mm512_set1_epi64(b.centreEnd),
                      criticalEnd = _mm512_set1_epi64(b.length);
        const std::uint64_t maxIter = static_cast<std::uint64_t>(b.maxIter);
        __m512d dr[K], di[K], zR[K], zI[K], savedR[K], savedI[K], escR[K], escI[K], escM[K];
        __m512i p[K], end[K], count[K];
        __mmask8 live[K], escaped[K];
        std::uint64_t n[K] = {};
        std::uint32_t first[K] = {};
        bool idle[K] = {};
        std::uint32_t next = 0;
        int active = 0;

        auto load = [&](int c) __attribute__((always_inline)) {
            if (next >= b.n) {
                idle[c] = true;
                live[c] = 0;
                return;
            }
            const std::uint32_t lanes = b.n - next < 8 ? b.n - next : 8;
            const __mmask8 in = static_cast<__mmask8>((1u << lanes) - 1u);
            dr[c] = _mm512_maskz_loadu_pd(in, b.dx + next);
            di[c] = _mm512_set1_pd(b.dy);
            zR[c] = _mm512_set1_pd(b.re[0]);
            zI[c] = _mm512_set1_pd(b.im[0]);
            savedR[c] = savedI[c] = escR[c] = escI[c] = escM[c] = zero;
            p[c] = _mm512_setzero_si512();
            end[c] = _mm512_set1_epi64(b.centreEnd);
            count[c] = _mm512_setzero_si512();
            live[c] = in;
            escaped[c] = 0;
            n[c] = 0;
            first[c] = next;
            next += lanes;
            idle[c] = false;
            ++active;
        };
        auto finish = [&](int c) __attribute__((always_inline)) {
            const std::uint32_t lanes = b.n - first[c] < 8 ? b.n - first[c] : 8;
            const __mmask8 in = static_cast<__mmask8>((1u << lanes) - 1u);
            alignas(64) std::uint64_t counts[8];
            _mm512_store_si512(counts, _mm512_maskz_mov_epi64(escaped[c], count[c]));
            for (std::uint32_t l = 0; l < lanes; ++l)
                b.counts[first[c] + l] = static_cast<std::uint32_t>(counts[l]);
            if (b.zr) {
                _mm512_mask_storeu_pd(b.zr + first[c], in, _mm512_maskz_mov_pd(escaped[c], escR[c]));
                _mm512_mask_storeu_pd(b.zi + first[c], in, _mm512_maskz_mov_pd(escaped[c], escI[c]));
                _mm512_mask_storeu_pd(b.mags + first[c], in, _mm512_maskz_mov_pd(escaped[c], escM[c]));
            }
            --active;
        };

        for (int c = 0; c < K; ++c)
            load(c);
        while (active > 0) {
#pragma GCC unroll 4
            for (int c = 0; c < K; ++c) {
                if (idle[c])
                    continue;
                const __m512d ar = _mm512_add_pd(_mm512_add_pd(zR[c], zR[c]), dr[c]);
                const __m512d ai = _mm512_add_pd(_mm512_add_pd(zI[c], zI[c]), di[c]);
                const __m512d nr = _mm512_fmsub_pd(ar, dr[c], _mm512_mul_pd(ai, di[c]));
                const __m512d ni = _mm512_fmadd_pd(ar, di[c], _mm512_mul_pd(ai, dr[c]));
                const __m512i p1 = _mm512_add_epi64(p[c], one);
                const __m512d r1 = _mm512_mask_i64gather_pd(zero, live[c], p1, b.re, 8);
                const __m512d i1 = _mm512_mask_i64gather_pd(zero, live[c], p1, b.im, 8);
                const __m512d zr = _mm512_add_pd(r1, nr);
                const __m512d zi = _mm512_add_pd(i1, ni);
                const __m512d mag = _mm512_fmadd_pd(zi, zi, _mm512_mul_pd(zr, zr));
                ++n[c];
                const __mmask8 out = _mm512_mask_cmp_pd_mask(live[c], mag, four, _CMP_GT_OQ);
                escR[c] = _mm512_mask_mov_pd(escR[c], out, zr);
                escI[c] = _mm512_mask_mov_pd(escI[c], out, zi);
                escM[c] = _mm512_mask_mov_pd(escM[c], out, mag);
                count[c] = _mm512_mask_mov_epi64(count[c], out, _mm512_set1_epi64(static_cast<long long>(n[c] - 1)));
                escaped[c] |= out;
                live[c] &= static_cast<__mmask8>(~out);
                const __m512d dmag = _mm512_fmadd_pd(ni, ni, _mm512_mul_pd(nr, nr));
                const __mmask8 rebase =
                    live[c] & (_mm512_cmp_pd_mask(dmag, mag, _CMP_GT_OQ) |
                               _mm512_cmpeq_epi64_mask(_mm512_add_epi64(p1, one), end[c]));
                dr[c] = _mm512_mask_mov_pd(nr, rebase, zr);
                di[c] = _mm512_mask_mov_pd(ni, rebase, zi);
                zR[c] = _mm512_mask_mov_pd(r1, rebase, zero);
                zI[c] = _mm512_mask_mov_pd(i1, rebase, zero);
                p[c] = _mm512_mask_mov_epi64(p1, rebase, critical);
                end[c] = _mm512_mask_mov_epi64(end[c], rebase, criticalEnd);
                if (n[c] % kCycleStride == 0) {
                    savedR[c] = zr;
                    savedI[c] = zi;
                } else {
                    const __m512d er = _mm512_sub_pd(zr, savedR[c]), ei = _mm512_sub_pd(zi, savedI[c]);
                    const __m512d e2 = _mm512_fmadd_pd(ei, ei, _mm512_mul_pd(er, er));
                    live[c] &= static_cast<__mmask8>(~_mm512_mask_cmp_pd_mask(live[c], e2, near, _CMP_LT_OQ));
                }
                if (live[c] == 0 || n[c] >= maxIter) {
                    finish(c);
                    load(c);
                }
            }
        }
    }
};

void runPerturbed(const PerturbedBatch& b) { PerturbedChunks::run(b); }

}  // namespace

const SamplePath& avx512SamplePath()
{
    static constexpr SamplePath path{"avx512", runFloat, runDouble, runPerturbed, smoothValues};
    return path;
}
