// SPDX-License-Identifier: MIT
#pragma once

#include "Estimate.h"
#include "Float4.h"
#include "Truncate.h"

#include <cmath>

// Four lanes as four plain floats: serves every machine, and is the
// definition that the wide realisations are checked against. std::fma rounds
// once on every machine (in software where the CPU has no fused unit).
// In an anonymous namespace: translation units built for different
// instruction sets each get their own copy, and the linker cannot swap a
// wide copy into a baseline caller.
namespace {

struct PortableLanes {
    using V = Float4;
    static constexpr int kLanes = 4;

    static V splat(float f) { return V{{f, f, f, f}}; }
    static V load(const Float4& f) { return f; }
    static Float4 store(V v) { return v; }
    static V loadu(const float* p) { return V{{p[0], p[1], p[2], p[3]}}; }
    static void storeu(float* p, V v)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = v[i];
    }

    template <class F>
    static V map(V a, F f)
    {
        return V{{f(a[0]), f(a[1]), f(a[2]), f(a[3])}};
    }

    static V add(V a, V b) { return V{{a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}}; }
    static V sub(V a, V b) { return V{{a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}}; }
    static V mul(V a, V b) { return V{{a[0] * b[0], a[1] * b[1], a[2] * b[2], a[3] * b[3]}}; }
    static V div(V a, V b) { return V{{a[0] / b[0], a[1] / b[1], a[2] / b[2], a[3] / b[3]}}; }
    // IEEE square root, correctly rounded in single precision.
    static V sqrt(V a) { return map(a, [](float f) { return std::sqrt(f); }); }
    static V neg(V a) { return V{{-a[0], -a[1], -a[2], -a[3]}}; }
    static void truncate(V a, std::int32_t* out)
    {
        for (int i = 0; i < 4; ++i)
            out[i] = truncateToInt32(a[i]);
    }
    static V fmadd(V a, V b, V c)
    {
        return V{{std::fma(a[0], b[0], c[0]), std::fma(a[1], b[1], c[1]),
                  std::fma(a[2], b[2], c[2]), std::fma(a[3], b[3], c[3])}};
    }
    static V fnmadd(V a, V b, V c)
    {
        return V{{std::fma(-a[0], b[0], c[0]), std::fma(-a[1], b[1], c[1]),
                  std::fma(-a[2], b[2], c[2]), std::fma(-a[3], b[3], c[3])}};
    }
    static V recipEstimate(V x) { return map(x, estimate::reciprocal); }
    static V rsqrtEstimate(V x) { return map(x, estimate::reciprocalSqrt); }
    static bool anyNaN(V a)
    {
        return a[0] != a[0] || a[1] != a[1] || a[2] != a[2] || a[3] != a[3];
    }
};

}  // namespace
