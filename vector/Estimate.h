// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// The reciprocal and reciprocal-square-root estimates that the refinements
// start from. A hardware estimate differs from one CPU to the next; ours is
// the correctly rounded single-precision value (IEEE division and square
// root, the same on every machine) rounded again to 12 significant bits, so
// the same input gives the same bits on every machine and every path.
//
// Rounding is half away from zero at bit 12, by integer arithmetic on the
// encoding. The relative error stays within 2^-12: where the first rounding
// lands exactly on a 12-bit midpoint, the value is at least 1 + 2^-12 units
// of the 12-bit grid, which absorbs the 2^-24 of the first rounding.
// Infinities and NaNs pass unchanged, which keeps the special values:
// 1/+-0 = +-inf, 1/+-inf = +-0, 1/sqrt(negative) = NaN, 1/sqrt(-0) = -inf.
//
// static: included by translation units compiled for different instruction
// sets; each keeps its own copy.

namespace estimate {

inline constexpr std::uint32_t kExponentMask = 0x7F800000u;
inline constexpr int kDroppedBits = 23 - 11;  // 12 of the 23 stored bits go
inline constexpr std::uint32_t kHalf = std::uint32_t{1} << (kDroppedBits - 1);
inline constexpr std::uint32_t kKeepMask = ~((std::uint32_t{1} << kDroppedBits) - 1);

static inline float roundTo12Bits(float v)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    if ((bits & kExponentMask) == kExponentMask)
        return v;
    return std::bit_cast<float>((bits + kHalf) & kKeepMask);
}

static inline float reciprocal(float x) { return roundTo12Bits(1.0f / x); }

static inline float reciprocalSqrt(float x) { return roundTo12Bits(1.0f / std::sqrt(x)); }

}  // namespace estimate
