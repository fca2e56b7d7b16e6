// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The plane window as the pixel mapping needs it: upper-left corner and the
// size of one pixel.
struct PixelWindow {
    float xUL;
    float yUL;
    float dx;
    float dy;
};

// One realisation, for an instruction set, of the arithmetic of a preimage
// tree computed level by level. A level's points are independent of each
// other, so a path takes them as many at a time as its registers hold. Every
// path gives the bits of the definitions, each point on its own: the scalar
// step's (scalarBackwardStep, negated by a sign change) and the four-lane
// step's (the refined estimates of Refine.h, negated by a subtraction from
// 0). A four-lane node is four points side by side, so its level is a run
// of points like any other.
struct InverseTreePath {
    const char* name;
    // The next level of the n points x[i] + i y[i], for c + i ci: their
    // steps at next_x[i], next_y[i] and the negations of those steps at
    // next_x[n + i], next_y[n + i]; i below n.
    using Level = void (*)(float c, float ci, const float* x, const float* y, std::uint32_t n, float* next_x,
                           float* next_y);
    Level scalarLevel;
    Level fourLaneLevel;
    // column[i] and row[i] of the point x[i] + i y[i] for i below count:
    // truncated toward zero, INT32_MIN for NaN and anything beyond the int32
    // range (as Julia::columnOf and rowOf).
    void (*pixels)(const float* x, const float* y, std::uint32_t count, const PixelWindow& window,
                   std::int32_t* column, std::int32_t* row);
};

const InverseTreePath& portableInverseTreePath();
#if defined(__x86_64__)
const InverseTreePath& avx2InverseTreePath();
const InverseTreePath& avx512InverseTreePath();
#elif defined(__aarch64__)
const InverseTreePath& neonInverseTreePath();
#endif

// The paths this machine can run, narrowest first: portable, then AVX2 and
// AVX-512 or NEON where the CPU has them.
struct InverseTreePaths {
    const InverseTreePath* all[3];
    int count;
};
InverseTreePaths availableInverseTreePaths();
// The widest of them, chosen once.
const InverseTreePath& bestInverseTreePath();
