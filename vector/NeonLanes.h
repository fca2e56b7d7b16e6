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

    static V splat(float f) { return vdupq_n_f32(f); }
    static V load(const Float4& f) { return vld1q_f32(f.lane); }
    static Float4 store(V v)
    {
        Float4 f;
        vst1q_f32(f.lane, v);
        return f;
    }

    static V add(V a, V b) { return vaddq_f32(a, b); }
    static V sub(V a, V b) { return vsubq_f32(a, b); }
    static V div(V a, V b) { return vdivq_f32(a, b); }
    // NEON's conversion saturates and maps NaN to 0; ours gives INT32_MIN.
    static void truncate(V a, std::int32_t out[4])
    {
        float f[4];
        vst1q_f32(f, a);
        for (int i = 0; i < 4; ++i)
            out[i] = truncateToInt32(f[i]);
    }
    static V fmadd(V a, V b, V c) { return vfmaq_f32(c, a, b); }
    static V fnmadd(V a, V b, V c) { return vfmsq_f32(c, a, b); }

    static float64x2_t rounded(float64x2_t d)
    {
        const uint64x2_t bits = vreinterpretq_u64_f64(d);
        const uint64x2_t expMask = vdupq_n_u64(estimate::kExponentMask);
        const uint64x2_t special = vceqq_u64(vandq_u64(bits, expMask), expMask);
        const uint64x2_t rounded = vandq_u64(vaddq_u64(bits, vdupq_n_u64(estimate::kHalf)),
                                             vdupq_n_u64(estimate::kKeepMask));
        return vreinterpretq_f64_u64(vbslq_u64(special, bits, rounded));
    }
    template <class F>
    static V inDouble(V x, F f)
    {
        const float64x2_t lo = rounded(f(vcvt_f64_f32(vget_low_f32(x))));
        const float64x2_t hi = rounded(f(vcvt_high_f64_f32(x)));
        return vcvt_high_f32_f64(vcvt_f32_f64(lo), hi);
    }
    static V recipEstimate(V x)
    {
        return inDouble(x, [](float64x2_t d) { return vdivq_f64(vdupq_n_f64(1.0), d); });
    }
    static V rsqrtEstimate(V x)
    {
        return inDouble(x, [](float64x2_t d) { return vdivq_f64(vdupq_n_f64(1.0), vsqrtq_f64(d)); });
    }
    static bool anyNaN(V a) { return vminvq_u32(vceqq_f32(a, a)) == 0; }
};

}  // namespace
