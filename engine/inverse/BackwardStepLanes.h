// SPDX-License-Identifier: MIT
#pragma once

// The two backward steps, scalar and four-lane, lane by lane on a lane
// realisation L (PortableLanes, Avx2Lanes, Avx2Lanes8, Avx512Lanes16,
// NeonLanes). Every lane follows its own point, so a path may give a step as
// many points at once as its register holds.

#include "Refine.h"

template <class L>
struct LaneStep {
    typename L::V z;
    typename L::V zi;
};

// scalarBackwardStep (BackwardStep.h) in every lane. That one takes each
// root of a float in double precision and rounds it back to float; this one
// takes the float root directly, and the two agree to the bit: a root
// correctly rounded to 53 bits and then to 24 is the root correctly rounded
// to 24, since 53 >= 2 x 24 + 2 leaves no room for a double rounding to
// land on the other side of a float midpoint (the engine's tests check it on
// every significand). The fused a*a + b*b and the IEEE quotient are the same
// operations in both.
template <class L>
inline LaneStep<L> scalarStepInLanes(typename L::V C, typename L::V CI, typename L::V X, typename L::V Y)
{
    const auto a = L::sub(X, C);
    const auto b = L::sub(Y, CI);
    const auto m = L::sqrt(L::fmadd(a, a, L::mul(b, b)));
    const auto s = L::sqrt(L::mul(L::sub(m, a), L::splat(0.5f)));
    return LaneStep<L>{L::div(b, L::add(s, s)), s};
}

// The four-lane backward step: its roots and quotients are the refined
// estimates of Refine.h, m - a is halved by a division, and 2s is s times 2.
template <class L>
inline LaneStep<L> fourLaneStepInLanes(typename L::V C, typename L::V CI, typename L::V Z, typename L::V ZI)
{
    const auto zero = L::splat(0.0f);
    const auto two = L::splat(2.0f);
    const auto B = L::sub(ZI, CI);
    const auto A = L::sub(Z, C);
    const auto M = refinedSquareRoot<L>(L::fmadd(A, A, L::fmadd(B, B, zero)));
    const auto Q = refinedDivide<L>(L::sub(M, A), two);
    const auto S = refinedSquareRoot<L>(Q);
    return LaneStep<L>{refinedDivide<L>(B, L::fmadd(S, two, zero)), S};
}
