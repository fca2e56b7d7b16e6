// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The one way a float becomes an integer in this code base: truncation toward
// zero, with NaN, infinities and anything outside the int32 range giving
// INT32_MIN. That is also what the x86 vector conversion (cvttps2dq) answers,
// so the wide paths and this scalar one agree lane for lane.
//
// static: this header is included by translation units compiled for
// different instruction sets, and each must keep its own copy.
static inline std::int32_t truncateToInt32(float f)
{
    if (f >= -2147483648.0f && f < 2147483648.0f)
        return static_cast<std::int32_t>(f);
    return INT32_MIN;
}

static inline std::uint32_t truncateToUInt32(float f)
{
    if (f >= 0.0f && f < 4294967296.0f)
        return static_cast<std::uint32_t>(f);
    return f >= 4294967296.0f ? UINT32_MAX : 0u;
}
