// SPDX-License-Identifier: MIT
#include "Colorizer.h"
#include "ScriptedRandom.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>

namespace {

// random() values that store a given component: v / 8388607 truncated.
long draw(int component) { return 8388607L * component; }

// Plain int components, so the expected blends below are computed in int without narrowing back to
// bytes.
struct Rgb {
    int r, g, b;
};

// Red goes in the top byte, green next and blue in bits 8 to 15, leaving the low byte zero; {1, 2,
// 3} packs to 0x01020300, the word layout the coloring tests compare against.
std::uint32_t packed(Rgb c) { return (std::uint32_t(c.r) << 24) | (std::uint32_t(c.g) << 16) | (std::uint32_t(c.b) << 8); }

Rgb colorOf(const GradientPoint& p) { return Rgb{p.red, p.green, p.blue}; }

class PaletteTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps one test's unused scripted values from reaching the next
    // test's random() calls.
    void SetUp() override { scripted_random::reset(); }
    void TearDown() override { scripted_random::reset(); }
};

// The triple sums 199 and 0 are rejected and 200 is accepted, so the threshold lies between them.
// pending() of zero shows that all nine scripted values were taken.
TEST_F(PaletteTest, DarkTriplesAreDrawnAgainRedGreenBlue)
{
    // Point 0 needs three tries: sums 199 (too dark), 0, then exactly 200.
    scripted_random::script({draw(100), draw(99), draw(0), draw(0), draw(0), draw(0), draw(120), draw(50),
                             draw(30)});
    Colorizer colorizer;
    colorizer.initRandomColors();
    const GradientPoint& first = colorizer.gradientPoints[0];
    EXPECT_EQ(first.red, 120);
    EXPECT_EQ(first.green, 50);
    EXPECT_EQ(first.blue, 30);
    EXPECT_EQ(scripted_random::pending(), 0u);
}

// No script is given here, so only the layout and the brightness rule are checked, not particular
// colours.
TEST_F(PaletteTest, LayoutAfterInit)
{
    Colorizer colorizer;
    colorizer.initRandomColors();
    ASSERT_EQ(colorizer.gradientPointCount, 256u);
    const GradientPoint* p = colorizer.gradientPoints.get();
    for (std::uint32_t i = 0; i < 255; ++i) {
        EXPECT_EQ(p[i].position, 16 * i);
        EXPECT_GE(p[i].red + p[i].green + p[i].blue, 200) << i;
    }
    // The last point sits at 255 * 16 = 4080 and repeats point 0's colour, so the gradient ends on
    // the colour it starts with.
    EXPECT_EQ(p[255].position, 4080u);
    EXPECT_EQ(packed(colorOf(p[255])), packed(colorOf(p[0])));
}

// The top 256 values of random() scale to 256: a component then stays at 255
// instead of wrapping to 0.
TEST_F(PaletteTest, TopRandomValuesClampTo255)
{
    // 8388607 * 256 = 2147483392, so both of the first two values scale to 256, which is then held
    // at 255. The sum of 765 passes the brightness check on the first try, so three values are
    // enough.
    scripted_random::script({2147483647L, 2147483392L, draw(255)});
    Colorizer colorizer;
    colorizer.initRandomColors();
    EXPECT_EQ(colorizer.gradientPoints[0].red, 255);
    EXPECT_EQ(colorizer.gradientPoints[0].green, 255);
    EXPECT_EQ(colorizer.gradientPoints[0].blue, 255);
}

// A palette small enough to reason about: point k has red 16k, green 255-16k,
// blue alternating 0 and 255.
class ColoringTest : public ::testing::Test {
protected:
    // The point positions come from initRandomColors() with random() unscripted; only the colours
    // are replaced.
    void SetUp() override
    {
        scripted_random::reset();
        colorizer.initRandomColors();
        for (std::uint32_t k = 0; k < 255; ++k)
            point(k) = GradientPoint{std::uint8_t(k), std::uint8_t(255 - k), std::uint8_t(k % 2 ? 255 : 0), 16 * k};
        // Point 255 keeps its position of 4080 but takes point 0's colour, so blends just below
        // the wrap lead back into point 0.
        point(255).red = point(0).red;
        point(255).green = point(0).green;
        point(255).blue = point(0).blue;
    }
    GradientPoint& point(std::uint32_t k) { return colorizer.gradientPoints[k]; }
    // This is an integer weighted mean with weight r/16 on the upper point, truncated. For
    // blend(0, 5): green is (11 * 255 + 5 * 254) / 16 = 4075 / 16 = 254, and blue is (5 * 255) /
    // 16 = 79.
    Rgb blend(std::uint32_t lower, std::uint32_t r)
    {
        const GradientPoint& a = point(lower);
        const GradientPoint& b = point(lower + 1);
        return Rgb{int(((16 - r) * a.red + r * b.red) / 16), int(((16 - r) * a.green + r * b.green) / 16),
                   int(((16 - r) * a.blue + r * b.blue) / 16)};
    }
    // Runs a one-word scan line through the colorizer and returns the rewritten word.
    std::uint32_t colorize(std::uint32_t count)
    {
        colorizer.colorizeScanLineWithBuffer(&count, 1);
        return count;
    }
    Colorizer colorizer;
};

// The count is reduced modulo 4080, then lower = rest / 16 and r = rest % 16. For example, 4081
// gives 1, so lower is 0 and r is 1; 8160 gives 0. A count of 0 is not blended at all and stays 0.
TEST_F(ColoringTest, CountsBlendTheirTwoPoints)
{
    struct Case {
        std::uint32_t count;
        std::uint32_t lower;
        std::uint32_t r;
    };
    const Case cases[] = {
        {1, 0, 1},        {16, 1, 0},     {17, 1, 1},       {4064, 254, 0}, {4079, 254, 15},
        {4080, 0, 0},     {8160, 0, 0},   {4081, 0, 1},     {0xFFFFFFFFu, 15, 15},  // 2^32-1 mod 4080 = 255
    };
    for (const Case& c : cases)
        EXPECT_EQ(colorize(c.count), packed(blend(c.lower, c.r))) << c.count;
    EXPECT_EQ(colorize(0), 0u);
}

// Where two segments meet, the walk stops on either side; both give the
// point's own colour, so a word never depends on the one before it.
TEST_F(ColoringTest, SharedPointIsReachedFromAboveAndBelow)
{
    // The preceding word ends in segment 250, in segment 0, exactly on point 1, or is the
    // unblended 0. The word 16 must come out as point 1's colour in every case.
    for (std::uint32_t before : {4000u, 3u, 16u, 0u}) {
        std::array<std::uint32_t, 2> line{before, 16};
        colorizer.colorizeScanLineWithBuffer(line.data(), 2);
        EXPECT_EQ(line[1], packed(colorOf(point(1)))) << "after " << before;
    }
}

// A width of zero or a negative width leaves the line alone. With a width of 2, only the first two
// words are rewritten, and the zero among them stays zero.
TEST_F(ColoringTest, OnlyThePositiveWidthIsRewritten)
{
    for (std::int32_t width : {0, -5}) {
        std::array<std::uint32_t, 3> line{5, 6, 7};
        colorizer.colorizeScanLineWithBuffer(line.data(), width);
        EXPECT_EQ(line, (std::array<std::uint32_t, 3>{5, 6, 7})) << width;
    }
    std::array<std::uint32_t, 3> line{5, 0, 7};
    colorizer.colorizeScanLineWithBuffer(line.data(), 2);
    EXPECT_EQ(line[0], packed(blend(0, 5)));
    EXPECT_EQ(line[1], 0u);
    EXPECT_EQ(line[2], 7u);
}

TEST_F(ColoringTest, LowByteIsAlwaysZero)
{
    // The stride of 7 up to 8995 crosses the 4080 wrap twice.
    for (std::uint32_t n = 1; n < 9000; n += 7)
        EXPECT_EQ(colorize(n) & 0xFF, 0u) << n;
}

}  // namespace
