// SPDX-License-Identifier: MIT
// Built with -mavx512f -mfma (x86-64 only); called only when the CPU has
// AVX-512 F. The yardstick for the block renderer: the plain loop that
// anyone would write first, four independent 16-lane vectors (four chunks)
// in flight, each step the definition's six fused operations, all four
// iterated until every lane has escaped or maxIter steps are done; no
// refilling, no hand-over of long-lived points.

#include "EscapeBatch.h"

#include <immintrin.h>

namespace {

void group(const EscapeBatch& b, const EscapeSegment* s, int count)
{
    const __m512 C = _mm512_set1_ps(b.cRe), CI = _mm512_set1_ps(b.cIm), FOUR = _mm512_set1_ps(4.0f);
    __m512 z[4], zi[4];
    __mmask16 live[4], first[4];
    __m512i counts[4];
    for (int v = 0; v < 4; ++v) {
        const bool used = v < count;
        z[v] = used ? _mm512_load_ps(s[v].start) : _mm512_setzero_ps();
        zi[v] = _mm512_set1_ps(used ? s[v].im[0] : 0.0f);
        const int width = used ? (s[v].width < 16 ? s[v].width : 16) : 0;
        live[v] = first[v] = static_cast<__mmask16>((1u << width) - 1u);
        counts[v] = _mm512_setzero_si512();
    }
    for (std::int32_t n = 0; n < b.maxIter; ++n) {
        const __m512i now = _mm512_set1_epi32(n);
        __mmask16 any = 0;
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v) {
            const __m512 t = _mm512_fnmadd_ps(zi[v], zi[v], C);
            const __m512 u = _mm512_fmadd_ps(zi[v], z[v], CI);
            const __m512 z1 = _mm512_fmadd_ps(z[v], z[v], t);
            const __m512 zi1 = _mm512_fmadd_ps(zi[v], z[v], u);
            const __m512 mag = _mm512_fmadd_ps(zi1, zi1, _mm512_mul_ps(z1, z1));
            z[v] = z1;
            zi[v] = zi1;
            const __mmask16 escaped = _mm512_mask_cmp_ps_mask(live[v], mag, FOUR, _CMP_GT_OQ);
            counts[v] = _mm512_mask_mov_epi32(counts[v], escaped, now);
            live[v] = static_cast<__mmask16>(live[v] & ~escaped);
            any = static_cast<__mmask16>(any | live[v]);
        }
        if (any == 0)
            break;
    }
    for (int v = 0; v < count; ++v)
        _mm512_mask_storeu_epi32(s[v].out, static_cast<__mmask16>(first[v] & ~live[v]), counts[v]);
}

}  // namespace

// The batch's segments must each be one chunk of one line (width 16 or
// less, one row).
void plainLoopAvx512(const EscapeBatch& batch)
{
    for (int i = 0; i < batch.count; i += 4)
        group(batch, batch.segments + i, batch.count - i < 4 ? batch.count - i : 4);
}
