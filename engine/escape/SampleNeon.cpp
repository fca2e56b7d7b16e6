// SPDX-License-Identifier: MIT
// AArch64: NEON is always there.
#include "PerturbedLanes.h"
#include "SampleChunks.h"

#include <arm_neon.h>

namespace {

// Lane realisation that SampleRunner drives with four float lanes per register. Each mask lane is
// all ones or all zeros, as NEON comparisons produce it.
struct NeonFloat {
    using T = float;
    using V = float32x4_t;
    static constexpr int kLanes = 4;
    static V splat(T f) { return vdupq_n_f32(f); }
    static V loadu(const T* p) { return vld1q_f32(p); }
    static void store(T* p, V a) { vst1q_f32(p, a); }
    // Computes a*b + c rounded once. vfmaq_f32 takes the addend first, which is why c is passed
    // ahead of a and b.
    static V fmadd(V a, V b, V c) { return vfmaq_f32(c, a, b); }
    // Computes c - a*b rounded once, with the same addend-first argument order.
    static V fnmadd(V a, V b, V c) { return vfmsq_f32(c, a, b); }
    static V mul(V a, V b) { return vmulq_f32(a, b); }

    using Mask = uint32x4_t;
    // Takes b in lanes whose mask is set and a elsewhere. vbslq takes the operand chosen on set
    // bits first, so b comes before a.
    static V blend(Mask m, V a, V b) { return vbslq_f32(m, b, a); }
    // Sets lane l to all ones when bit l of bits is set. For example, bits = 5 tests against 1, 2,
    // 4, 8 and sets lanes 0 and 2. Bits above the fourth have no lane.
    static Mask maskOfBits(std::uint32_t bits)
    {
        static const std::uint32_t lanes[4] = {1, 2, 4, 8};
        return vtstq_u32(vdupq_n_u32(bits), vld1q_u32(lanes));
    }
    // Inverse of maskOfBits. Each all-ones lane keeps its weight and the weights are summed, so
    // lanes 0 and 2 give 1 + 4 = 5.
    static std::uint32_t bitsOf(Mask m)
    {
        static const std::uint32_t lanes[4] = {1, 2, 4, 8};
        return vaddvq_u32(vandq_u32(m, vld1q_u32(lanes)));
    }
    static bool none(Mask m) { return vmaxvq_u32(m) == 0; }
    static Mask andNot(Mask a, Mask b) { return vbicq_u32(a, b); }
    // Keeps the lanes of m where a is not greater than b. A greater-than test on a NaN is false,
    // so a NaN lane stays in m.
    static Mask within(V a, V b, Mask m) { return vbicq_u32(m, vcgtq_f32(a, b)); }

    using VI = uint32x4_t;
    static VI splatCount(std::uint32_t n) { return vdupq_n_u32(n); }
    // Takes the new count where the mask is set and keeps the old one elsewhere.
    static VI recordWhere(VI old, Mask m, VI now) { return vbslq_u32(m, now, old); }
    static void storeCounts(std::uint32_t* out, VI v) { vst1q_u32(out, v); }
    static VI subCount(VI a, VI b) { return vsubq_u32(a, b); }
    // Widens the low two lanes, then the high two, into four doubles in lane order. Widening a
    // float to double is exact.
    static void storeWide(double* out, V v)
    {
        vst1q_f64(out, vcvt_f64_f32(vget_low_f32(v)));
        vst1q_f64(out + 2, vcvt_high_f64_f32(v));
    }
};

// Two double lanes per register. Counts are held in 64-bit lanes so that count vectors and masks
// share one lane width.
struct NeonDouble {
    using T = double;
    using V = float64x2_t;
    static constexpr int kLanes = 2;
    static V splat(T f) { return vdupq_n_f64(f); }
    static V loadu(const T* p) { return vld1q_f64(p); }
    static void store(T* p, V a) { vst1q_f64(p, a); }
    static V fmadd(V a, V b, V c) { return vfmaq_f64(c, a, b); }
    static V fnmadd(V a, V b, V c) { return vfmsq_f64(c, a, b); }
    static V mul(V a, V b) { return vmulq_f64(a, b); }

    using Mask = uint64x2_t;
    static V blend(Mask m, V a, V b) { return vbslq_f64(m, b, a); }
    static Mask maskOfBits(std::uint32_t bits)
    {
        static const std::uint64_t lanes[2] = {1, 2};
        return vtstq_u64(vdupq_n_u64(bits), vld1q_u64(lanes));
    }
    static std::uint32_t bitsOf(Mask m)
    {
        // Each lane is all ones or zero, so lane 0 masked with 1 and lane 1 masked with 2 give the
        // two-bit pattern.
        return static_cast<std::uint32_t>((vgetq_lane_u64(m, 0) & 1u) | (vgetq_lane_u64(m, 1) & 2u));
    }
    static bool none(Mask m) { return (vgetq_lane_u64(m, 0) | vgetq_lane_u64(m, 1)) == 0; }
    static Mask andNot(Mask a, Mask b) { return vbicq_u64(a, b); }
    static Mask within(V a, V b, Mask m) { return vbicq_u64(m, vcgtq_f64(a, b)); }

    using VI = uint64x2_t;
    static VI splatCount(std::uint32_t n) { return vdupq_n_u64(n); }
    static VI recordWhere(VI old, Mask m, VI now) { return vbslq_u64(m, now, old); }
    // Narrows each 64-bit count to its low 32 bits and writes two counts.
    static void storeCounts(std::uint32_t* out, VI v) { vst1_u32(out, vmovn_u64(v)); }
    static VI subCount(VI a, VI b) { return vsubq_u64(a, b); }
    static void storeWide(double* out, V v) { vst1q_f64(out, v); }
};

void runFloat(const LaneRun<float>& r) { SampleRunner<NeonFloat, 4>::run(r); }
void runDouble(const LaneRun<double>& r) { SampleRunner<NeonDouble, 6>::run(r); }

void runPerturbed(const PerturbedBatch& b) { perturbedSideBySide<8>(b); }

}  // namespace

const SamplePath& neonSamplePath()
{
    // A constant built once. Every call returns the same object, so callers can tell paths apart
    // by address.
    static constexpr SamplePath path{"neon", runFloat, runDouble, runPerturbed, nullptr};
    return path;
}
