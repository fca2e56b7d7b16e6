// SPDX-License-Identifier: MIT
// Built with -mavx2 -mfma; run only after cpu::hasAvx2Fma() said yes.
#include "EscapeChunks.h"

#include <immintrin.h>

namespace {

// Eight lanes in a 256-bit register: a chunk of 16 points is two vectors.
//
// One step of a vector is six fused operations whose chain from one step to
// the next (t, then Z') is two FMA latencies, 8 cycles on the two FMA ports
// 0 and 1. The escape bookkeeping (compare, the live lanes less the escaped
// ones, the blend that records the step) takes three more slots on the same
// ports, so a vector costs about 4.5 cycles of port work. Two chunks
// (four vectors, some 18 cycles a step) keep both FMA ports busy through
// the 8-cycle chain; a third chunk would need more than the 16 ymm
// registers for its state, its records and the constants C, CI and 4.0, and
// would spill. The survivors run three vectors (24 lanes): z, zi, the live
// mask and the record of three vectors and the constants take 15 registers,
// and a fourth vector's spills cost more than its lanes bring (measured).
struct Avx2EscapeLanes {
    using V = __m256;
    static constexpr int kLanes = 8;
    static V splat(float f) { return _mm256_set1_ps(f); }
    static V loadAligned(const float* p) { return _mm256_load_ps(p); }
    static void storeAligned(float* p, V a) { _mm256_store_ps(p, a); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V insert(V v, int lane, float f)
    {
        const __m256i which = _mm256_cmpeq_epi32(_mm256_set1_epi32(lane), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        return _mm256_blendv_ps(v, _mm256_set1_ps(f), _mm256_castsi256_ps(which));
    }
    static V fmadd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }
    // a*a + 0 and a*a round the same exact value, and a square of zero is
    // +0 either way, so the plain product saves the register of zeros.
    static V square(V a) { return _mm256_mul_ps(a, a); }

    using Mask = __m256;  // all ones in a lane that is in
    using VI = __m256i;
    static Mask maskOfBits(std::uint32_t bits)
    {
        const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i in = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(bits)), lane);
        return _mm256_castsi256_ps(_mm256_cmpeq_epi32(in, lane));
    }
    static std::uint32_t bitsOf(Mask m) { return static_cast<std::uint32_t>(_mm256_movemask_ps(m)); }
    static bool none(Mask m) { return _mm256_testz_ps(m, m) != 0; }
    static Mask andNot(Mask a, Mask b) { return _mm256_andnot_ps(b, a); }
    static Mask stillWithin(V a, V b, Mask m) { return _mm256_andnot_ps(_mm256_cmp_ps(a, b, _CMP_GT_OQ), m); }
    static VI splatCount(std::uint32_t n) { return _mm256_set1_epi32(static_cast<int>(n)); }
    static VI insertCount(VI v, int lane, std::uint32_t n)
    {
        const __m256i which = _mm256_cmpeq_epi32(_mm256_set1_epi32(lane), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        return _mm256_blendv_epi8(v, splatCount(n), which);
    }
    static VI recordWhere(VI old, Mask m, VI now)
    {
        return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(old), _mm256_castsi256_ps(now), m));
    }
    // A masked store: the slots of lanes that are out are not touched.
    static void storeCounts(std::uint32_t* out, Mask m, VI recorded, std::uint32_t base)
    {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(out), _mm256_castps_si256(m),
                               _mm256_sub_epi32(recorded, splatCount(base)));
    }
};

void runAvx2(const EscapeBatch& batch) { EscapeRunner<Avx2EscapeLanes, 2, 3>::run(batch); }

}  // namespace

const EscapePath& avx2EscapePath()
{
    static constexpr EscapePath path{"avx2", runAvx2};
    return path;
}
