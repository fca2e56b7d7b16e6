// SPDX-License-Identifier: MIT
#include "GradientColours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

// Seeds random() and then builds the colorizer's random gradient. Each test relies on the same
// seed giving the same gradient.
Colorizer seeded(unsigned seed)
{
    ::srandom(seed);
    Colorizer c;
    c.initRandomColors();
    return c;
}

// The colour at nu in exact rational terms: the step is nu * 64 rounded
// down (long double holds any float times 64 exactly), reduced modulo the
// cycle; the blend of the two points is rounded half up.
std::uint32_t plainColour(const Colorizer& c, float nu)
{
    // With 256 points there are 255 segments, so the cycle is 255 * 256 = 65280 steps, or nu =
    // 1020. For example, nu = -1/64 gives steps = -1, which becomes q = 65279: segment 254 with f
    // = 255.
    const long long segments = c.gradientPointCount - 1;
    const long long cycle = segments * 256;
    long long q = 0;
    if (std::isfinite(nu)) {
        const long double steps = std::floor(static_cast<long double>(nu) * 64.0L);
        q = static_cast<long long>(std::fmod(steps, static_cast<long double>(cycle)));
        if (q < 0)
            q += cycle;
    }
    // s is the segment and f is the fraction in 256ths. When f = 0, blend returns point a's
    // component unchanged.
    const long long s = q / 256, f = q % 256;
    const GradientPoint& a = c.gradientPoints[s];
    const GradientPoint& b = c.gradientPoints[s + 1];
    auto blend = [&](long long x, long long y) {
        const long double exact = (x * (256.0L - f) + y * static_cast<long double>(f)) / 256.0L;
        return static_cast<std::uint32_t>(std::floor(exact + 0.5L));
    };
    // The low byte of each colour stays zero.
    return blend(a.red, b.red) << 24 | blend(a.green, b.green) << 16 | blend(a.blue, b.blue) << 8;
}

TEST(GradientColours, EveryValueAsThePlainDefinitionGivesIt)
{
    const Colorizer c = seeded(7);
    const GradientColours g(c);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> small(-3.0f, 300.0f);
    std::uniform_real_distribution<float> wide(-1e7f, 3e9f);
    // 1020 is the end of the cycle in nu, and 1019.99994 is the float just below it. At 131072
    // (2^17), a float's spacing reaches 1/64, which is one step. The extremes test the modulo for
    // values far outside the cycle.
    const float edges[] = {0.0f, -0.0f, 1.0f / 64, 1020.0f, 1019.99994f, 1020.0001f, -1.0f / 64, -1e-30f,
                           131071.99f, 131072.0f, 131072.01f, 2147483648.0f, 3.4e38f, -3.4e38f,
                           std::numeric_limits<float>::denorm_min()};
    for (const float nu : edges)
        EXPECT_EQ(g.colour(nu), plainColour(c, nu)) << nu;
    for (int i = 0; i < 200000; ++i) {
        // One value in four comes from the wide range, the rest from a few cycles around zero.
        const float nu = i % 4 == 0 ? wide(rng) : small(rng);
        ASSERT_EQ(g.colour(nu), plainColour(c, nu)) << nu;
    }
}

TEST(GradientColours, NoSeamNoStepAndEveryPointOnItsPlace)
{
    const Colorizer c = seeded(11);
    const GradientColours g(c);
    // That is 255 segments of 256 steps.
    ASSERT_EQ(g.cycle(), 255u * 256u);
    // Point k at nu = 4k exactly; the cycle's end is its start.
    for (std::uint32_t k = 0; k < 255; ++k) {
        const GradientPoint& p = c.gradientPoints[k];
        // nu = 4k is 256k steps, the exact start of segment k, so point k comes out with no
        // blending.
        EXPECT_EQ(g.colour(4.0f * k), std::uint32_t{p.red} << 24 | std::uint32_t{p.green} << 16 | std::uint32_t{p.blue} << 8);
    }
    EXPECT_EQ(g.colour(1020.0f), g.colour(0.0f));
    // -0.25 is -16 steps, which wraps to q = 65264, the same step as 1019.75.
    EXPECT_EQ(g.colour(-0.25f), g.colour(1019.75f));
    // Neighbouring steps, across the end too, differ by at most a level.
    for (std::uint32_t q = 0; q < g.cycle(); ++q) {
        // The last step, 65279, is compared with step 0, so the seam where the cycle wraps is
        // checked too.
        const std::uint32_t a = g.colourAt(q), b = g.colourAt((q + 1) % g.cycle());
        for (int shift : {24, 16, 8})
            ASSERT_LE(std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)), 1) << q;
        ASSERT_EQ(a & 0xFF, 0u);
    }
}

// NaN and both infinities give q = 0, the colour of nu = 0.
TEST(GradientColours, ValuesThatAreNoNumbersTakeTheCyclesStart)
{
    const GradientColours g(seeded(2));
    for (const float nu : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(g.colour(nu), g.colour(0.0f)) << nu;
}

}  // namespace
