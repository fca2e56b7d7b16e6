// SPDX-License-Identifier: MIT
#include "Damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Found by argument-dependent lookup, where PixelRect lives.
void PrintTo(const PixelRect& r, std::ostream* out)
{
    *out << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}

namespace {

TEST(Damage, MarkedRectanglesBecomeWholePixelsOfTheBuffer)
{
    struct Case {
        const char* what;
        std::vector<Rect> marked;
        double ratio;
        std::vector<PixelRect> shown;
    };
    // Marks are scaled by ratio, grown outwards to whole pixels and clipped to the buffer: 1.5 to
    // 4.5 by 2.25 to 3.75 becomes x 1 to 5 and y 2 to 4, and the tile at 64 keeps 36 by 50 of a
    // 100 by 50 buffer. Taking with no marks returns the whole buffer.
    const Case cases[] = {
        {"nothing marked: the whole buffer", {}, 1.0, {{0, 0, 100, 50}}},
        {"a tile", {{{64, 0}, {64, 64}}}, 1.0, {{64, 0, 36, 50}}},
        {"grown outwards to whole pixels", {{{1.5f, 2.25f}, {3.0f, 1.5f}}}, 1.0, {{1, 2, 4, 2}}},
        {"at two pixels a unit", {{{10, 5}, {20, 10}}}, 2.0, {{20, 10, 40, 20}}},
        {"outside or empty: dropped", {{{-20, 0}, {10, 10}}, {{5, 5}, {0, 3}}, {{200, 0}, {5, 5}}}, 1.0, {}},
        {"NaN: dropped", {{{NAN, 0}, {10, 10}}}, 1.0, {}},
        {"partly outside: clipped", {{{-5, 40}, {20, 30}}}, 1.0, {{0, 40, 15, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Damage damage;
        for (const Rect& r : c.marked)
            damage.add(r);
        // The first take empties the marks, so the second one takes nothing and returns the whole
        // buffer.
        EXPECT_EQ(damage.take(100, 50, c.ratio), c.shown);
        // Taken once: what is marked next starts afresh.
        EXPECT_EQ(damage.take(100, 50, c.ratio), (std::vector<PixelRect>{{0, 0, 100, 50}}));
    }
}

TEST(Damage, NeighboursAreShownTogetherWhenThatCostsLessThanACall)
{
    struct Case {
        const char* what;
        std::vector<Rect> marked;
        std::vector<PixelRect> shown;
    };
    // The gaps in the row are joined into one 384-pixel rectangle, but rectangles near 1500 are
    // kept apart from the one at the origin; each group still merges within itself.
    const Case cases[] = {
        {"side by side", {{{0, 0}, {64, 64}}, {{64, 0}, {64, 64}}}, {{0, 0, 128, 64}}},
        {"overlapping", {{{0, 0}, {64, 64}}, {{32, 32}, {64, 64}}}, {{0, 0, 96, 96}}},
        {"a row with gaps", {{{0, 0}, {64, 64}}, {{128, 0}, {64, 64}}, {{320, 0}, {64, 64}}}, {{0, 0, 384, 64}}},
        {"far apart: two calls cost less than the pixels between",
         {{{0, 0}, {64, 64}}, {{1500, 1500}, {64, 64}}},
         {{0, 0, 64, 64}, {1500, 1500, 64, 64}}},
        {"two groups",
         {{{0, 0}, {64, 64}}, {{1500, 1500}, {64, 64}}, {{64, 0}, {64, 64}}, {{1500, 1436}, {64, 64}}},
         {{0, 0, 128, 64}, {1500, 1436, 64, 128}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Damage damage;
        for (const Rect& r : c.marked)
            damage.add(r);
        EXPECT_EQ(damage.take(2000, 2000, 1.0), c.shown);
    }

    Damage damage;
    damage.add(Rect{{1, 1}, {2, 2}});
    // addWhole makes the smaller mark irrelevant, and a buffer of zero width gives no rectangles
    // at all.
    damage.addWhole();
    EXPECT_EQ(damage.take(30, 20, 1.0), (std::vector<PixelRect>{{0, 0, 30, 20}}));
    EXPECT_TRUE(damage.take(0, 20, 1.0).empty());
}

}  // namespace
