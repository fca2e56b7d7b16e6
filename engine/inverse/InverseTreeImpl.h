// SPDX-License-Identifier: MIT
#pragma once

// The level-by-level preimage trees over a lane realisation W
// (PortableLanes, Avx2Lanes8, Avx512Lanes16, NeonLanes). Included once per
// instruction set; everything stays in this translation unit: W lives in an
// anonymous namespace, which keeps every template instantiated with it
// private here, and nothing else inline from a shared header is called,
// only W's intrinsics and the compiler's builtins.
//
// Every point of a level is independent of the others, so a level is one
// flat run of points that W takes kLanes at a time: the chain of dependent
// steps is the tree's depth, 13 steps, where the depth-first walk chains all
// 8191, and the square roots and divisions of a level fill the divider's
// pipeline. A four-lane node's lanes sit side by side, so sixteen lanes take
// four nodes at once without a shuffle.

#include "BackwardStepLanes.h"
#include "InverseTreePath.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class W>
struct TreeLevels {
    using V = typename W::V;
    static constexpr std::uint32_t kLanes = W::kLanes;

    // From kLanes points at x, y: their steps at sx, sy and the negations of
    // those at nx, ny.
    struct ScalarStep {
        V C, CI;
        void operator()(const float* x, const float* y, float* sx, float* sy, float* nx, float* ny) const
        {
            const LaneStep<W> s = scalarStepInLanes<W>(C, CI, W::loadu(x), W::loadu(y));
            W::storeu(sx, s.z);
            W::storeu(sy, s.zi);
            W::storeu(nx, W::neg(s.z));
            W::storeu(ny, W::neg(s.zi));
        }
    };
    struct FourLaneStep {
        V C, CI;
        void operator()(const float* x, const float* y, float* sx, float* sy, float* nx, float* ny) const
        {
            const LaneStep<W> s = fourLaneStepInLanes<W>(C, CI, W::loadu(x), W::loadu(y));
            const V zero = W::splat(0.0f);
            W::storeu(sx, s.z);
            W::storeu(sy, s.zi);
            W::storeu(nx, W::sub(zero, s.z));
            W::storeu(ny, W::sub(zero, s.zi));
        }
    };

    // Whole vectors, then the rest (the first levels are narrower than a
    // vector) through a vector's worth of scratch.
    template <class Step>
    static void nextLevel(const Step& step, const float* x, const float* y, std::uint32_t n, float* next_x,
                          float* next_y)
    {
        std::uint32_t k = 0;
        for (; k + kLanes <= n; k += kLanes)
            step(x + k, y + k, next_x + k, next_y + k, next_x + n + k, next_y + n + k);
        if (k == n)
            return;
        const std::size_t rest = (n - k) * sizeof(float);
        alignas(64) float in[2][kLanes] = {};
        alignas(64) float out[4][kLanes];
        __builtin_memcpy(in[0], x + k, rest);
        __builtin_memcpy(in[1], y + k, rest);
        step(in[0], in[1], out[0], out[1], out[2], out[3]);
        __builtin_memcpy(next_x + k, out[0], rest);
        __builtin_memcpy(next_y + k, out[1], rest);
        __builtin_memcpy(next_x + n + k, out[2], rest);
        __builtin_memcpy(next_y + n + k, out[3], rest);
    }

    static void scalarLevel(float c, float ci, const float* x, const float* y, std::uint32_t n, float* next_x,
                            float* next_y)
    {
        nextLevel(ScalarStep{W::splat(c), W::splat(ci)}, x, y, n, next_x, next_y);
    }
    static void fourLaneLevel(float c, float ci, const float* x, const float* y, std::uint32_t n, float* next_x,
                              float* next_y)
    {
        nextLevel(FourLaneStep{W::splat(c), W::splat(ci)}, x, y, n, next_x, next_y);
    }

    // The same single-precision difference, IEEE quotient and truncation as
    // the scalar mapping, kLanes points at a time.
    static void pixels(const float* x, const float* y, std::uint32_t count, const PixelWindow& window,
                       std::int32_t* column, std::int32_t* row)
    {
        const V XUL = W::splat(window.xUL);
        const V YUL = W::splat(window.yUL);
        const V DX = W::splat(window.dx);
        const V DY = W::splat(window.dy);
        auto map = [&](const float* xs, const float* ys, std::int32_t* columns, std::int32_t* rows) {
            W::truncate(W::div(W::sub(W::loadu(xs), XUL), DX), columns);
            W::truncate(W::div(W::sub(YUL, W::loadu(ys)), DY), rows);
        };
        std::uint32_t k = 0;
        for (; k + kLanes <= count; k += kLanes)
            map(x + k, y + k, column + k, row + k);
        if (k == count)
            return;
        const std::size_t rest = (count - k) * sizeof(float);
        alignas(64) float in[2][kLanes] = {};
        alignas(64) std::int32_t out[2][kLanes];
        __builtin_memcpy(in[0], x + k, rest);
        __builtin_memcpy(in[1], y + k, rest);
        map(in[0], in[1], out[0], out[1]);
        __builtin_memcpy(column + k, out[0], rest);
        __builtin_memcpy(row + k, out[1], rest);
    }

    static constexpr InverseTreePath path(const char* name)
    {
        return InverseTreePath{name, scalarLevel, fourLaneLevel, pixels};
    }
};

}  // namespace
