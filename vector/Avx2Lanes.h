// SPDX-License-Identifier: MIT
#pragma once

// Four lanes in an SSE register, with the fused multiply-add of FMA3. Include only from
// translation units compiled with -mavx2 -mfma, and only call their code
// after cpu::hasAvx2Fma() said yes.

#include "Estimate.h"
#include "Float4.h"

#include <cstdint>
#include <immintrin.h>

// In an anonymous namespace: translation units built for different
// instruction sets each get their own copy, and the linker cannot swap a
// wide copy into a baseline caller.
namespace {

struct Avx2Lanes {
    using V = __m128;

    static V splat(float f) { return _mm_set1_ps(f); }
    static V load(const Float4& f) { return _mm_load_ps(f.lane); }
    static Float4 store(V v)
    {
        Float4 f;
        _mm_store_ps(f.lane, v);
        return f;
    }

    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    // cvttps2dq answers 0x80000000 for NaN and out-of-range lanes, which is
    // exactly truncateToInt32.
    static void truncate(V a, std::int32_t out[4])
    {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(a));
    }
    static V fmadd(V a, V b, V c) { return _mm_fmadd_ps(a, b, c); }
    static V fnmadd(V a, V b, V c) { return _mm_fnmadd_ps(a, b, c); }

    // estimate::roundTo12Bits in every lane.
    static V roundedTo12Bits(V v)
    {
        const __m128i bits = _mm_castps_si128(v);
        const __m128i expMask = _mm_set1_epi32(static_cast<int>(estimate::kExponentMask));
        const __m128i special = _mm_cmpeq_epi32(_mm_and_si128(bits, expMask), expMask);
        const __m128i rounded = _mm_and_si128(_mm_add_epi32(bits, _mm_set1_epi32(estimate::kHalf)),
                                              _mm_set1_epi32(static_cast<int>(estimate::kKeepMask)));
        return _mm_castsi128_ps(_mm_blendv_epi8(rounded, bits, special));
    }
    static V recipEstimate(V x) { return roundedTo12Bits(_mm_div_ps(_mm_set1_ps(1.0f), x)); }
    static V rsqrtEstimate(V x) { return roundedTo12Bits(_mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(x))); }
    static bool anyNaN(V a) { return _mm_movemask_ps(_mm_cmpunord_ps(a, a)) != 0; }
};

}  // namespace
