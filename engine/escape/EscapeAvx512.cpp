// SPDX-License-Identifier: MIT
// Built with -mavx512f -mavx512dq -mfma; run only after the CPU said it has
// AVX-512 F and DQ.
#include "EscapeChunks.h"

#include <immintrin.h>

namespace {

// Sixteen lanes in a 512-bit register: a chunk of 16 points is one vector.
//
// A step is six fused operations; the chain from one step to the next (t,
// then Z') is two FMA latencies, 8 cycles. Per vector the two 512-bit FMA
// ports (0 and 5) also take the compare under the live mask and the masked
// move that records the step: 8 slots, 4 cycles. One vector alone would
// leave the ports idle for half of its 8-cycle chain; four in flight (four
// chunks, or 64 survivor lanes) give 16 cycles of port work a step, so the
// chain is hidden twice over and the ports stay busy while a finished chunk
// is replaced. With 32 zmm registers the eight state
// vectors, four records and three constants fit without spilling. (Measured
// on this code: three to six in flight are within noise of each other.)
struct Avx512EscapeLanes {
    using V = __m512;
    static constexpr int kLanes = 16;
    static V splat(float f) { return _mm512_set1_ps(f); }
    static V loadAligned(const float* p) { return _mm512_load_ps(p); }
    static void storeAligned(float* p, V a) { _mm512_store_ps(p, a); }
    static V add(V a, V b) { return _mm512_add_ps(a, b); }
    static V insert(V v, int lane, float f)
    {
        return _mm512_mask_mov_ps(v, static_cast<__mmask16>(1u << lane), _mm512_set1_ps(f));
    }
    static V fmadd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm512_fnmadd_ps(a, b, c); }
    // a*a + 0 and a*a round the same exact value, and a square of zero is
    // +0 either way.
    static V square(V a) { return _mm512_mul_ps(a, a); }

    using Mask = __mmask16;
    using VI = __m512i;
    static Mask maskOfBits(std::uint32_t bits) { return static_cast<Mask>(bits & 0xFFFFu); }
    static std::uint32_t bitsOf(Mask m) { return m; }
    static bool none(Mask m) { return m == 0; }
    static Mask andNot(Mask a, Mask b) { return static_cast<Mask>(a & ~b); }
    static Mask stillWithin(V a, V b, Mask m) { return _mm512_mask_cmp_ps_mask(m, a, b, _CMP_NGT_UQ); }
    static VI splatCount(std::uint32_t n) { return _mm512_set1_epi32(static_cast<int>(n)); }
    static VI insertCount(VI v, int lane, std::uint32_t n)
    {
        return _mm512_mask_mov_epi32(v, static_cast<__mmask16>(1u << lane), splatCount(n));
    }
    static VI recordWhere(VI old, Mask m, VI now) { return _mm512_mask_mov_epi32(old, m, now); }
    static void storeCounts(std::uint32_t* out, Mask m, VI recorded, std::uint32_t base)
    {
        _mm512_mask_storeu_epi32(out, m, _mm512_sub_epi32(recorded, splatCount(base)));
    }
};

void runAvx512(const EscapeBatch& batch) { EscapeRunner<Avx512EscapeLanes, 4, 4>::run(batch); }

}  // namespace

const EscapePath& avx512EscapePath()
{
    static constexpr EscapePath path{"avx512", runAvx512};
    return path;
}
