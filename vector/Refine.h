// SPDX-License-Identifier: MIT
#pragma once

// The four-lane quotient, root, reciprocal and reciprocal root, written once
// for every lane realisation L (PortableLanes, Avx2Lanes, Avx2Lanes8,
// Avx512Lanes16, NeonLanes). Each line is one operation rounded once; every
// product is fused, a plain product being a fused multiply-add onto +0.0 (so
// a zero product is +0.0).
//
// L provides: V, splat, fmadd(a, b, c) = a*b + c, fnmadd(a, b, c) = c - a*b,
// recipEstimate, rsqrtEstimate.

template <class L>
inline typename L::V refinedReciprocal(typename L::V x)
{
    const auto one = L::splat(1.0f);
    const auto y0 = L::recipEstimate(x);
    const auto e = L::fnmadd(y0, x, one);
    return L::fmadd(e, y0, y0);
}

template <class L>
inline typename L::V refinedDivide(typename L::V a, typename L::V b)
{
    const auto y1 = refinedReciprocal<L>(b);
    return L::fmadd(a, y1, L::splat(0.0f));
}

template <class L>
inline typename L::V refinedReciprocalSqrt(typename L::V x)
{
    const auto zero = L::splat(0.0f);
    const auto y0 = L::rsqrtEstimate(x);
    const auto t = L::fmadd(y0, y0, zero);
    const auto h = L::fmadd(y0, L::splat(0.5f), zero);
    const auto e = L::fnmadd(x, t, L::splat(1.0f));
    return L::fmadd(e, h, y0);
}

template <class L>
inline typename L::V refinedSquareRoot(typename L::V x)
{
    return L::fmadd(x, refinedReciprocalSqrt<L>(x), L::splat(0.0f));
}
