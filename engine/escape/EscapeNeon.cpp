// SPDX-License-Identifier: MIT
// AArch64 only, where NEON and its fused multiply-add are always there.
#include "EscapeChunks.h"

#include <arm_neon.h>

namespace {

// Four lanes in a 128-bit register: a chunk of 16 points is four vectors.
//
// A step is six fused operations and its chain from one step to the next
// (t, then Z') is two FMA latencies, about 8 cycles on current cores. Two
// chunks (eight vectors, 48 fused operations a step) fill two FMA pipes for
// 24 cycles, or four pipes for 12, either way longer than the chain; the
// sixteen state vectors, eight records and three constants fit the 32
// registers. The survivors run eight vectors (32 lanes) for the same reason.
struct NeonEscapeLanes {
    using V = float32x4_t;
    static constexpr int kLanes = 4;
    static V splat(float f) { return vdupq_n_f32(f); }
    static V loadAligned(const float* p) { return vld1q_f32(p); }
    static void storeAligned(float* p, V a) { vst1q_f32(p, a); }
    static V add(V a, V b) { return vaddq_f32(a, b); }
    static V insert(V v, int lane, float f)
    {
        const uint32x4_t lanes = {0, 1, 2, 3};
        return vbslq_f32(vceqq_u32(vdupq_n_u32(static_cast<std::uint32_t>(lane)), lanes), vdupq_n_f32(f), v);
    }
    static V fmadd(V a, V b, V c) { return vfmaq_f32(c, a, b); }
    static V fnmadd(V a, V b, V c) { return vfmsq_f32(c, a, b); }
    // a*a + 0 and a*a round the same exact value, and a square of zero is
    // +0 either way.
    static V square(V a) { return vmulq_f32(a, a); }
    using Mask = uint32x4_t;  // all ones in a lane that is in
    using VI = uint32x4_t;
    static Mask maskOfBits(std::uint32_t bits)
    {
        const uint32x4_t lane = {1, 2, 4, 8};
        return vtstq_u32(vdupq_n_u32(bits), lane);
    }
    static std::uint32_t bitsOf(Mask m)
    {
        const uint32x4_t lane = {1, 2, 4, 8};
        return vaddvq_u32(vandq_u32(m, lane));
    }
    static bool none(Mask m) { return vmaxvq_u32(m) == 0; }
    static Mask andNot(Mask a, Mask b) { return vbicq_u32(a, b); }
    static Mask stillWithin(V a, V b, Mask m) { return vbicq_u32(m, vcgtq_f32(a, b)); }
    static VI splatCount(std::uint32_t n) { return vdupq_n_u32(n); }
    static VI insertCount(VI v, int lane, std::uint32_t n)
    {
        const uint32x4_t lanes = {0, 1, 2, 3};
        return vbslq_u32(vceqq_u32(vdupq_n_u32(static_cast<std::uint32_t>(lane)), lanes), vdupq_n_u32(n), v);
    }
    static VI recordWhere(VI old, Mask m, VI now) { return vbslq_u32(m, now, old); }
    static void storeCounts(std::uint32_t* out, Mask m, VI recorded, std::uint32_t base)
    {
        std::uint32_t counts[4];
        vst1q_u32(counts, vsubq_u32(recorded, vdupq_n_u32(base)));
        for (std::uint32_t e = bitsOf(m); e != 0; e &= e - 1)
            out[__builtin_ctz(e)] = counts[__builtin_ctz(e)];
    }
};

void runNeon(const EscapeBatch& batch) { EscapeRunner<NeonEscapeLanes, 2, 8>::run(batch); }

}  // namespace

const EscapePath& neonEscapePath()
{
    static constexpr EscapePath path{"neon", runNeon};
    return path;
}
