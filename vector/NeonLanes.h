// SPDX-License-Identifier: MIT
#pragma once

// Four lanes in a NEON register (AArch64, where NEON and its fused
// multiply-add are always there).

#include "Estimate.h"
#include "Float4.h"
#include "Truncate.h"

#include <arm_neon.h>

// In an anonymous namespace: translation units built for different
// instruction sets each get their own copy, and the linker cannot swap a
// wide copy into a baseline caller.
namespace {

struct NeonLanes {
    using V = float32x4_t;
    static constexpr int kLanes = 4;

    static V splat(float f) { return vdupq_n_f32(f); }
    static V loadu(const float* p) { return vld1q_f32(p); }
    static void storeu(float* p, V v) { vst1q_f32(p, v); }
    static V load(const Float4& f) { return vld1q_f32(f.lane); }
    static Float4 store(V v)
    {
        Float4 f;
        vst1q_f32(f.lane, v);
        return f;
    }

    static V add(V a, V b) { return vaddq_f32(a, b); }
    static V sub(V a, V b) { return vsubq_f32(a, b); }
    static V mul(V a, V b) { return vmulq_f32(a, b); }
    static V div(V a, V b) { return vdivq_f32(a, b); }
    static V sqrt(V a) { return vsqrtq_f32(a); }
    static V neg(V a) { return vnegq_f32(a); }
    // NEON's conversion saturates and maps NaN to 0; ours gives INT32_MIN.
    static void truncate(V a, std::int32_t* out)
    {
        float f[4];
        vst1q_f32(f, a);
        for (int i = 0; i < 4; ++i)
            out[i] = truncateToInt32(f[i]);
    }
    static V fmadd(V a, V b, V c) { return vfmaq_f32(c, a, b); }
    static V fnmadd(V a, V b, V c) { return vfmsq_f32(c, a, b); }

    // estimate::roundTo12Bits in every lane.
    static V roundedTo12Bits(V v)
    {
        const uint32x4_t bits = vreinterpretq_u32_f32(v);
        const uint32x4_t expMask = vdupq_n_u32(estimate::kExponentMask);
        const uint32x4_t special = vceqq_u32(vandq_u32(bits, expMask), expMask);
        const uint32x4_t rounded =
            vandq_u32(vaddq_u32(bits, vdupq_n_u32(estimate::kHalf)), vdupq_n_u32(estimate::kKeepMask));
        return vreinterpretq_f32_u32(vbslq_u32(special, bits, rounded));
    }
    static V recipEstimate(V x) { return roundedTo12Bits(vdivq_f32(vdupq_n_f32(1.0f), x)); }
    static V rsqrtEstimate(V x) { return roundedTo12Bits(vdivq_f32(vdupq_n_f32(1.0f), vsqrtq_f32(x))); }
    static bool anyNaN(V a) { return vminvq_u32(vceqq_f32(a, a)) == 0; }
};

}  // namespace
