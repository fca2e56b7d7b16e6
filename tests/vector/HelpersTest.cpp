// SPDX-License-Identifier: MIT
#include "Estimate.h"
#include "Float4.h"
#include "Truncate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// All four lanes hold the same value, so the tests can read the result from any lane.
Float4 splat(float f) { return FillVectorFloat(f, f, f, f); }

TEST(FillVectorFloat, PutsArgumentsInLaneOrder)
{
    const Float4 v = FillVectorFloat(1, 2, 3, 4);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(v[3], 4.0f);
}

// Divide1By goes through Divide with a numerator of 1, so Divide faces the same special inputs as
// Reciprocal.
enum class Op { Divide1By, SquareRoot, Reciprocal, ReciprocalSquareRoot };

const char* name(Op op)
{
    switch (op) {
    case Op::Divide1By: return "Divide(1, x)";
    case Op::SquareRoot: return "SquareRoot";
    case Op::Reciprocal: return "Reciprocal";
    case Op::ReciprocalSquareRoot: return "ReciprocalSquareRoot";
    }
    return "?";
}

Float4 apply(Op op, Float4 x)
{
    switch (op) {
    case Op::Divide1By: return Divide(splat(1.0f), x);
    case Op::SquareRoot: return SquareRoot(x);
    case Op::Reciprocal: return Reciprocal(x);
    case Op::ReciprocalSquareRoot: return ReciprocalSquareRoot(x);
    }
    return x;
}

// Zero and infinite inputs meet their infinite or zero estimate in the
// refinement's product and give NaN; that is what makes the inverse
// iteration's burn-in restart at w = 0.
TEST(FourLaneHelpers, SpecialValuesGiveNaNInTheirLaneOnly)
{
    struct Case {
        Op op;
        float x;
    };
    const Case cases[] = {
        {Op::Reciprocal, 0.0f},           {Op::Reciprocal, -0.0f},          {Op::Reciprocal, inf},
        {Op::Reciprocal, -inf},           {Op::Reciprocal, nan},            {Op::Divide1By, 0.0f},
        {Op::Divide1By, -0.0f},           {Op::Divide1By, inf},             {Op::Divide1By, -inf},
        {Op::SquareRoot, 0.0f},           {Op::SquareRoot, -0.0f},          {Op::SquareRoot, inf},
        {Op::SquareRoot, -1.0f},          {Op::SquareRoot, -inf},           {Op::SquareRoot, nan},
        {Op::ReciprocalSquareRoot, 0.0f}, {Op::ReciprocalSquareRoot, -0.0f}, {Op::ReciprocalSquareRoot, inf},
        {Op::ReciprocalSquareRoot, -4.0f}, {Op::ReciprocalSquareRoot, nan},
    };
    for (const Case& c : cases) {
        for (int lane = 0; lane < 4; ++lane) {
            // The other lanes hold 4, which every op maps to a finite value (2, 0.25 or 0.5). A
            // NaN there would show a special value reaching past its own lane.
            Float4 x = splat(4.0f);
            x[lane] = c.x;
            const Float4 r = apply(c.op, x);
            for (int other = 0; other < 4; ++other) {
                if (other == lane)
                    EXPECT_TRUE(std::isnan(r[other])) << name(c.op) << " of " << c.x << " in lane " << lane;
                else
                    EXPECT_FALSE(std::isnan(r[other])) << name(c.op) << " lane " << other;
            }
        }
    }
}

TEST(FourLaneHelpers, DivideByZeroOrInfinityIsNaNEvenForZeroNumerator)
{
    // Both 0 / 0 and 0 / infinity are expected to be NaN, whereas scalar IEEE division gives 0 for
    // the latter.
    for (float b : {0.0f, -0.0f, inf, -inf})
        EXPECT_TRUE(std::isnan(Divide(splat(0.0f), splat(b))[0])) << b;
}

// With a finite, non-zero divisor the result is +0 whatever the signs. For example -0 / 3 and 0 /
// -3 must not carry a sign bit, and EXPECT_EQ alone would accept -0.
TEST(FourLaneHelpers, ZeroNumeratorGivesPositiveZero)
{
    for (float a : {0.0f, -0.0f}) {
        for (float b : {3.0f, -3.0f, 1e-30f}) {
            const float r = Divide(splat(a), splat(b))[0];
            EXPECT_EQ(r, 0.0f);
            EXPECT_FALSE(std::signbit(r)) << a << " / " << b;
        }
    }
}

TEST(FourLaneHelpers, ExactWhenTheEstimateIsExact)
{
    EXPECT_EQ(SquareRoot(splat(4.0f))[2], 2.0f);
    EXPECT_EQ(Divide(splat(1.0f), splat(4.0f))[1], 0.25f);
    EXPECT_EQ(ReciprocalSquareRoot(splat(0.25f))[3], 2.0f);
    EXPECT_EQ(Reciprocal(splat(-8.0f))[0], -0.125f);
}

double relativeError(double got, double exact) { return std::fabs(got - exact) / std::fabs(exact); }

// The estimate is good to 12 bits and one refinement squares its error.
TEST(FourLaneHelpers, EstimatesAndRefinedResultsStayWithinTheirBounds)
{
    std::mt19937 gen(12345);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    // x ranges over about 2^-60 to 2^61, and a's exponent is halved, so a / x stays normal.
    std::uniform_int_distribution<int> exponent(-60, 60);  // quotients stay normal
    double worstEstimate = 0;
    double worstRefined = 0;
    // A fixed seed makes any failing input reproduce on every run.
    for (int i = 0; i < 200000; ++i) {
        const float x = std::ldexp(mantissa(gen), exponent(gen));
        const float a = std::ldexp(mantissa(gen), exponent(gen) / 2);
        const double recip = 1.0 / x;
        const double rsqrt = 1.0 / std::sqrt(double{x});
        worstEstimate = std::max({worstEstimate, relativeError(estimate::reciprocal(x), recip),
                                  relativeError(estimate::reciprocalSqrt(x), rsqrt)});
        worstRefined = std::max({worstRefined, relativeError(Reciprocal(splat(x))[0], recip),
                                 relativeError(ReciprocalSquareRoot(splat(x))[1], rsqrt),
                                 relativeError(SquareRoot(splat(x))[2], std::sqrt(double{x})),
                                 relativeError(Divide(splat(a), splat(x))[3], double{a} / x)});
    }
    // 1 / 4096 is 2^-12. Squaring it gives 2^-24, so the refined bound of 2^-22 leaves a factor of
    // four for the rounding of the refinement's own steps.
    EXPECT_LE(worstEstimate, 1.0 / 4096);
    EXPECT_LE(worstRefined, std::ldexp(1.0, -22));
}

TEST(FourLaneHelpers, EstimatesKeepTheirSpecialValues)
{
    struct Case {
        float x;
        float reciprocal;
        float reciprocalSqrt;  // NaN where the input is negative
    };
    // Signs must survive: -0 gives -infinity for both estimates, and -infinity gives -0 for the
    // reciprocal. Any other negative input, such as -2, gives NaN for the reciprocal square root.
    const Case cases[] = {
        {0.0f, inf, inf}, {-0.0f, -inf, -inf}, {inf, 0.0f, 0.0f}, {-inf, -0.0f, nan}, {-2.0f, -0.5f, nan},
    };
    for (const Case& c : cases) {
        const float r = estimate::reciprocal(c.x);
        const float s = estimate::reciprocalSqrt(c.x);
        EXPECT_EQ(r, c.reciprocal) << c.x;
        // Compared separately because EXPECT_EQ treats 0 and -0, and so their results, as equal.
        EXPECT_EQ(std::signbit(r), std::signbit(c.reciprocal)) << c.x;
        if (std::isnan(c.reciprocalSqrt)) {
            EXPECT_TRUE(std::isnan(s)) << c.x;
        } else {
            EXPECT_EQ(s, c.reciprocalSqrt) << c.x;
            EXPECT_EQ(std::signbit(s), std::signbit(c.reciprocalSqrt)) << c.x;
        }
    }
    EXPECT_TRUE(std::isnan(estimate::reciprocal(nan)));
    EXPECT_TRUE(std::isnan(estimate::reciprocalSqrt(nan)));
}

TEST(Truncate, TowardZeroAndIntMinForEverythingElse)
{
    struct Case {
        float f;
        std::int32_t expected;
    };
    // Everything outside the int32 range, including infinities and NaN, becomes INT32_MIN.
    // 2147483648 is 2^31, the next float above 2147483520, and -2147483904 is -2^31 - 256, the
    // next float below -2^31. Because -2^31 itself is INT32_MIN, it gives the same result as an
    // out-of-range input.
    const Case cases[] = {
        {0.0f, 0},
        {-0.9f, 0},
        {2.9f, 2},
        {-2.9f, -2},
        {2147483520.0f, 2147483520},  // largest float below 2^31
        {-2147483648.0f, INT32_MIN},
        {2147483648.0f, INT32_MIN},
        {-2147483904.0f, INT32_MIN},
        {1e30f, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
        {nan, INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(truncateToInt32(c.f), c.expected) << c.f;
}

TEST(Truncate, UnsignedSizesSaturate)
{
    // Fractions are dropped (800.7 gives 800). Negatives and NaN clamp to 0, and values too large
    // clamp to UINT32_MAX.
    EXPECT_EQ(truncateToUInt32(800.7f), 800u);
    EXPECT_EQ(truncateToUInt32(-3.0f), 0u);
    EXPECT_EQ(truncateToUInt32(nan), 0u);
    EXPECT_EQ(truncateToUInt32(1e20f), UINT32_MAX);
}

}  // namespace
