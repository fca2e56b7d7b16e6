// SPDX-License-Identifier: MIT
#include "PerturbedLanes.h"
#include "SampleChunks.h"

#include <cmath>

namespace {

// Four lanes as four plain numbers, fused by std::fma: the path for machines
// without a vector unit that we know.
template <class Number>
struct PortableSampleLanes {
    using T = Number;
    static constexpr int kLanes = 4;
    // Four values in a plain array. Every arithmetic operation goes lane by lane through map.
    struct V {
        T v[4];
    };
    template <class F>
    static V map(F f)
    {
        // Calls f for lanes 0 to 3 in order and gathers the four results.
        return V{{f(0), f(1), f(2), f(3)}};
    }
    static V splat(T f) { return V{{f, f, f, f}}; }
    static V loadu(const T* p) { return V{{p[0], p[1], p[2], p[3]}}; }
    static void store(T* p, V a)
    {
        for (int l = 0; l < 4; ++l)
            p[l] = a.v[l];
    }
    static V fmadd(V a, V b, V c)
    {
        // std::fma rounds a*b + c once, as a fused vector instruction does.
        return map([&](int l) { return std::fma(a.v[l], b.v[l], c.v[l]); });
    }
    static V fnmadd(V a, V b, V c)
    {
        return map([&](int l) { return std::fma(-a.v[l], b.v[l], c.v[l]); });
    }
    static V mul(V a, V b)
    {
        return map([&](int l) { return a.v[l] * b.v[l]; });
    }

    using Mask = std::uint32_t;  // bit l for lane l
    static V blend(Mask m, V a, V b)
    {
        // Takes b in each lane whose bit l is set and a elsewhere.
        return map([&](int l) { return (m >> l) & 1u ? b.v[l] : a.v[l]; });
    }
    // Only the low four bits name lanes; higher bits are dropped.
    static Mask maskOfBits(std::uint32_t bits) { return bits & 0xFu; }
    static std::uint32_t bitsOf(Mask m) { return m; }
    static bool none(Mask m) { return m == 0; }
    static Mask andNot(Mask a, Mask b) { return a & ~b; }
    static Mask within(V a, V b, Mask m)
    {
        Mask in = 0;
        for (int l = 0; l < 4; ++l)
            in |= static_cast<Mask>(!(a.v[l] > b.v[l])) << l;
        return m & in;
    }

    // Counts held as four 32-bit values.
    struct VI {
        std::uint32_t lane[4];
    };
    static VI splatCount(std::uint32_t n) { return VI{{n, n, n, n}}; }
    static VI recordWhere(VI old, Mask m, VI now)
    {
        for (int l = 0; l < 4; ++l)
            if ((m >> l) & 1u)
                old.lane[l] = now.lane[l];
        return old;
    }
    static void storeCounts(std::uint32_t* out, VI v)
    {
        for (int l = 0; l < 4; ++l)
            out[l] = v.lane[l];
    }
    // Unsigned subtraction, so a lane where b exceeds a wraps modulo 2^32.
    static VI subCount(VI a, VI b)
    {
        for (int l = 0; l < 4; ++l)
            a.lane[l] -= b.lane[l];
        return a;
    }
    static void storeWide(double* out, V v)
    {
        // Exact for float lanes; for double lanes the conversion leaves the value unchanged.
        for (int l = 0; l < 4; ++l)
            out[l] = static_cast<double>(v.v[l]);
    }
};

void runFloat(const LaneRun<float>& r) { SampleRunner<PortableSampleLanes<float>, 1>::run(r); }
void runDouble(const LaneRun<double>& r) { SampleRunner<PortableSampleLanes<double>, 1>::run(r); }

void runPerturbed(const PerturbedBatch& b) { perturbedSideBySide<4>(b); }

}  // namespace

const SamplePath& portableSamplePath()
{
    // Returns the same constant object on every call, so it can be compared by address.
    static constexpr SamplePath path{"portable", runFloat, runDouble, runPerturbed, nullptr};
    return path;
}
