// SPDX-License-Identifier: MIT
#include "EscapeColour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

// A palette of `points` points `spacing` apart, the last one repeating the
// first, as initRandomColors builds it for 256 and 16.
Colorizer palette(std::uint32_t points, std::uint32_t spacing)
{
    Colorizer c;
    c.gradientPointCount = points;
    c.gradientPoints.reset(static_cast<GradientPoint*>(std::malloc(points * sizeof(GradientPoint))));
    std::mt19937 rng(points);
    for (std::uint32_t i = 0; i < points; ++i)
        c.gradientPoints[i] = GradientPoint{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                            static_cast<std::uint8_t>(rng()), i * spacing};
    c.gradientPoints[points - 1].red = c.gradientPoints[0].red;
    return c;
}

TEST(CountColours, SameWordsAsTheColorizer)
{
    ::srandom(5);
    Colorizer random;
    random.initRandomColors();
    // The random palette; one whose period is too long for a table; one of a
    // single segment.
    const Colorizer longPeriod = palette(300, 1000);
    const Colorizer oneSegment = palette(2, 7);
    const Colorizer* palettes[] = {&random, &longPeriod, &oneSegment};
    std::mt19937 rng(11);
    for (const Colorizer* c : palettes) {
        std::vector<std::uint32_t> words{0, 1, 15, 16, 17, 4064, 4079, 4080, 4081, 8160, 0xFFFFFFFF, 0xFFFFFFF0, 6, 7, 299000};
        for (int i = 0; i < 2000; ++i)
            words.push_back(i % 2 ? rng() % 5000 : rng());
        std::vector<std::uint32_t> want = words;
        c->colorizeScanLineWithBuffer(want.data(), static_cast<std::int32_t>(want.size()));
        CountColours(*c).colour(words.data(), words.size());
        EXPECT_EQ(words, want) << "palette of " << c->gradientPointCount << " points";
    }
}

}  // namespace
