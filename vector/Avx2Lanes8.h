// SPDX-License-Identifier: MIT
#pragma once

// Eight lanes in a 256-bit register, with the fused multiply-add of FMA3.
// Include only from translation units compiled with -mavx2 -mfma, and only
// call their code after cpu::hasAvx2Fma() said yes.

#include "Estimate.h"

#include <cstdint>
#include <immintrin.h>

// In an anonymous namespace: translation units built for different
// instruction sets each get their own copy, and the linker cannot swap a
// wide copy into a baseline caller.
namespace {

struct Avx2Lanes8 {
    using V = __m256;
    static constexpr int kLanes = 8;

    static V splat(float f) { return _mm256_set1_ps(f); }
    static V loadu(const float* p) { return _mm256_loadu_ps(p); }
    static void storeu(float* p, V v) { _mm256_storeu_ps(p, v); }

    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V div(V a, V b) { return _mm256_div_ps(a, b); }
    static V sqrt(V a) { return _mm256_sqrt_ps(a); }
    static V neg(V a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
    static V fmadd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }
    // cvttps2dq answers 0x80000000 for NaN and out-of-range lanes, which is
    // exactly truncateToInt32.
    static void truncate(V a, std::int32_t* out)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_cvttps_epi32(a));
    }

    // estimate::roundTo12Bits in every lane.
    static V roundedTo12Bits(V v)
    {
        const __m256i bits = _mm256_castps_si256(v);
        const __m256i expMask = _mm256_set1_epi32(static_cast<int>(estimate::kExponentMask));
        const __m256i special = _mm256_cmpeq_epi32(_mm256_and_si256(bits, expMask), expMask);
        const __m256i rounded = _mm256_and_si256(_mm256_add_epi32(bits, _mm256_set1_epi32(estimate::kHalf)),
                                                 _mm256_set1_epi32(static_cast<int>(estimate::kKeepMask)));
        return _mm256_castsi256_ps(_mm256_blendv_epi8(rounded, bits, special));
    }
    static V recipEstimate(V x) { return roundedTo12Bits(_mm256_div_ps(_mm256_set1_ps(1.0f), x)); }
    static V rsqrtEstimate(V x) { return roundedTo12Bits(_mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_sqrt_ps(x))); }
};

}  // namespace
