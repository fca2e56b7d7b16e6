#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// The reciprocal and reciprocal-square-root estimates that the refinements
// start from. A hardware estimate differs from one CPU to the next; ours is
// the exact value rounded to 12 significant bits, so the same input gives the
// same bits on every machine and every path, and the relative error is at
// most 2^-12 (half a unit in the 12th bit).
//
// The exact value is taken in double precision (53 bits), then rounded half
// away from zero at bit 12 by integer arithmetic on its encoding. Infinities
// and NaNs pass unchanged, which keeps the special values: 1/+-0 = +-inf,
// 1/+-inf = +-0, 1/sqrt(negative) = NaN, 1/sqrt(-0) = -inf.
//
// static: included by translation units compiled for different instruction
// sets; each keeps its own copy.

namespace estimate {

inline constexpr std::uint64_t kExponentMask = 0x7FF0000000000000ull;
inline constexpr int kDroppedBits = 52 - 11;  // 41 of the 52 stored bits go
inline constexpr std::uint64_t kHalf = std::uint64_t{1} << (kDroppedBits - 1);
inline constexpr std::uint64_t kKeepMask = ~((std::uint64_t{1} << kDroppedBits) - 1);

static inline double roundTo12Bits(double v)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    if ((bits & kExponentMask) == kExponentMask)
        return v;
    return std::bit_cast<double>((bits + kHalf) & kKeepMask);
}

static inline float reciprocal(float x)
{
    return static_cast<float>(roundTo12Bits(1.0 / static_cast<double>(x)));
}

static inline float reciprocalSqrt(float x)
{
    return static_cast<float>(roundTo12Bits(1.0 / std::sqrt(static_cast<double>(x))));
}

}  // namespace estimate
