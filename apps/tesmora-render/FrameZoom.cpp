// SPDX-License-Identifier: MIT
#include "FrameZoom.h"

#include "Truncate.h"

#include <cmath>

namespace {

// ln 2 in two parts: the high part has 21 trailing zero bits, so e * kLn2Hi
// is exact for any exponent of a double.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrtHalf = 0.70710678118654752440;

}  // namespace

double definedLog(double x)
{
    int e = 0;
    double m = std::frexp(x, &e);  // exact: x = m * 2^e, m in [0.5, 1)
    if (m < kSqrtHalf) {
        m *= 2;
        --e;
    }
    // ln m = 2 atanh(s) = 2 (s + s^3/3 + s^5/5 + ...) with s = (m-1)/(m+1);
    // for m in [0.707, 1.414), |s| <= 0.1716 and s^2 <= 0.0295, so the 14th
    // term is below 1e-22 of the first.
    const double s = (m - 1) / (m + 1);
    const double s2 = s * s;
    double series = 0;
    for (int k = 13; k >= 0; --k)
        series = 1.0 / (2 * k + 1) + s2 * series;
    const double lnM = 2 * s * series;
    return e * kLn2Hi + (e * kLn2Lo + lnM);
}

double definedExp(double x)
{
    if (x > 710)
        return HUGE_VAL;
    if (x < -746)
        return 0;
    // x = n ln2 + r with |r| <= ln2/2 (plus an ulp): e^x = 2^n e^r.
    const double n = std::floor(x * kInvLn2 + 0.5);
    const double r = (x - n * kLn2Hi) - n * kLn2Lo;
    // Taylor's series of e^r to r^22/22!: below 1e-28 for |r| <= 0.35.
    double p = 1;
    for (int k = 22; k >= 1; --k)
        p = 1 + p * r / k;
    // Two steps of scaling, so that e^r times 2^n neither overflows early
    // nor underflows twice near the ends of the range.
    // n is a whole number of at most 11 bits: exact as a float.
    const int whole = truncateToInt32(static_cast<float>(n));
    const int half = whole / 2;
    return std::ldexp(std::ldexp(p, half), whole - half);
}

double frameZoom(double from, double to, std::uint32_t n, std::uint32_t k)
{
    if (k == 0 || n <= 1 || from == to)
        return from;
    if (k >= n - 1)
        return to;
    const double t = static_cast<double>(k) / static_cast<double>(n - 1);
    const double lnFrom = definedLog(from);
    return definedExp(lnFrom + (definedLog(to) - lnFrom) * t);
}
