// SPDX-License-Identifier: MIT
#pragma once

// Sixteen lanes in a 512-bit register. Include only from translation units
// compiled with -mavx512f -mavx512dq -mfma, and only call their code after
// cpu::hasAvx512() said yes.

#include "Estimate.h"

#include <cstdint>
#include <immintrin.h>

// In an anonymous namespace: translation units built for different
// instruction sets each get their own copy, and the linker cannot swap a
// wide copy into a baseline caller.
namespace {

struct Avx512Lanes16 {
    using V = __m512;
    static constexpr int kLanes = 16;

    static V splat(float f) { return _mm512_set1_ps(f); }
    static V loadu(const float* p) { return _mm512_loadu_ps(p); }
    static void storeu(float* p, V v) { _mm512_storeu_ps(p, v); }

    static V add(V a, V b) { return _mm512_add_ps(a, b); }
    static V sub(V a, V b) { return _mm512_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm512_mul_ps(a, b); }
    static V div(V a, V b) { return _mm512_div_ps(a, b); }
    // The zero-masked forms with every lane kept are the plain instructions;
    // GCC 12 warns about the undefined pass-through of the plain intrinsics.
    static constexpr __mmask16 kAll = 0xFFFF;
    static V sqrt(V a) { return _mm512_maskz_sqrt_ps(kAll, a); }
    static V neg(V a) { return _mm512_xor_ps(a, _mm512_set1_ps(-0.0f)); }
    static V fmadd(V a, V b, V c) { return _mm512_fmadd_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm512_fnmadd_ps(a, b, c); }
    // vcvttps2dq answers 0x80000000 for NaN and out-of-range lanes, which is
    // exactly truncateToInt32.
    static void truncate(V a, std::int32_t* out) { _mm512_storeu_si512(out, _mm512_maskz_cvttps_epi32(kAll, a)); }

    // estimate::roundTo12Bits in every lane.
    static V roundedTo12Bits(V v)
    {
        const __m512i bits = _mm512_castps_si512(v);
        const __m512i expMask = _mm512_set1_epi32(static_cast<int>(estimate::kExponentMask));
        const __mmask16 special = _mm512_cmpeq_epi32_mask(_mm512_and_si512(bits, expMask), expMask);
        const __m512i rounded = _mm512_and_si512(_mm512_add_epi32(bits, _mm512_set1_epi32(estimate::kHalf)),
                                                 _mm512_set1_epi32(static_cast<int>(estimate::kKeepMask)));
        return _mm512_castsi512_ps(_mm512_mask_mov_epi32(rounded, special, bits));
    }
    static V recipEstimate(V x) { return roundedTo12Bits(_mm512_div_ps(_mm512_set1_ps(1.0f), x)); }
    static V rsqrtEstimate(V x) { return roundedTo12Bits(_mm512_div_ps(_mm512_set1_ps(1.0f), sqrt(x))); }
};

}  // namespace
