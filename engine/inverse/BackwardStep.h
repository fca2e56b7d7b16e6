// SPDX-License-Identifier: MIT
#pragma once

// static: the four-lane paths built for wider instruction sets include this
// header too, and each translation unit must keep its own copy.

#include <cmath>

// One backward step of z -> z^2 + c: the square root of w = z - c whose
// imaginary part is not negative, taken in exactly this form. Where w lies
// on the non-negative real axis, s is 0 and x' is 0/0, a NaN.
struct ScalarPoint {
    float x;
    float y;
};

static inline ScalarPoint scalarBackwardStep(float x, float y, float c, float ci)
{
    const float a = x - c;
    const float b = y - ci;
    const float m = static_cast<float>(std::sqrt(static_cast<double>(std::fma(a, a, b * b))));
    const float s = static_cast<float>(std::sqrt(static_cast<double>((m - a) * 0.5f)));
    return ScalarPoint{b / (s + s), s};
}

// A random() value mapped to a plane coordinate from -2 to 2, both included:
// 536870911.75 is (2^31 - 1) / 4.
static inline float seedCoordinate(long u) { return static_cast<float>(u / 536870911.75 - 2.0); }

// A burn-in that restarts this often has met a parameter for which every
// orbit fails (a non-finite c); with a finite c a restart is rare and the
// next one almost always succeeds.
inline constexpr int kMaxBurnInAttempts = 1000;
inline constexpr int kBurnInSteps = 64;
