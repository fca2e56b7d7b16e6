// SPDX-License-Identifier: MIT
#include "PointSieve.h"
#include "TileGrid.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct Box {
    float x, y, width, height;
    bool operator==(const Box&) const = default;
};

std::vector<Box> boxes(const std::vector<Rect>& rects)
{
    std::vector<Box> out;
    for (const Rect& r : rects)
        out.push_back(Box{r.origin.x, r.origin.y, r.size.width, r.size.height});
    return out;
}

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "{" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << "}";
}

TileGrid gridOf(float width, float height)
{
    TileGrid grid(64);
    grid.reset(Size{width, height}, true);
    grid.beginFrame();
    return grid;
}

TEST(TileGrid, APointMarksTheTilesItsPixelsCanReach)
{
    struct Case {
        std::int32_t x, y;
        std::vector<Box> tiles;
    };
    // A point at vertex (x, y) covers the pixels x - 1 and x (a 2-pixel
    // point) and is given one more on either side.
    const Case cases[] = {
        {32, 32, {{0, 0, 64, 64}}},
        {65, 32, {{0, 0, 128, 64}}},      // reaches back to pixel 63
        {66, 32, {{64, 0, 64, 64}}},
        {63, 32, {{0, 0, 128, 64}}},      // pixel 64 is one beyond
        {62, 32, {{0, 0, 64, 64}}},
        {64, 64, {{0, 0, 128, 128}}},     // four tiles at a corner
        {-1, 10, {{0, 0, 64, 64}}},       // half outside
        {-3, 10, {}},                     // wholly outside
        {200, 10, {{192, 0, 8, 64}}},     // the last column is 8 wide
        {201, 10, {{192, 0, 8, 64}}},
        {203, 10, {}},
        {INT_MIN, INT_MIN, {}},           // where NaN lands
        {INT_MAX, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        TileGrid grid = gridOf(200, 130);
        const Julia::PixelPoint point{c.x, c.y};
        grid.touchPoints({&point, 1}, true);
        EXPECT_EQ(boxes(grid.changed()), c.tiles);
        EXPECT_EQ(boxes(grid.litAged(0, 0)), c.tiles);
    }
}

TEST(TileGrid, RectanglesJoinRunsAcrossRowsOnlyWhenTheyMatch)
{
    TileGrid grid = gridOf(320, 200);
    auto touchTile = [&](int column, int row) { grid.touchSquare(column * 64 + 20, row * 64 + 20, 5, true); };
    // Row 0: columns 0-1 and 3; row 1: columns 0-1; row 2: columns 1-2 and 4.
    for (auto [c, r] : {std::pair{0, 0}, {1, 0}, {3, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {4, 2}})
        touchTile(c, r);
    const std::vector<Box> expected = {
        {0, 0, 128, 128}, {192, 0, 64, 64}, {64, 128, 128, 64}, {256, 128, 64, 64}};
    EXPECT_EQ(boxes(grid.changed()), expected);
    // The top row is clipped to the view's 200.
    grid.beginFrame();
    grid.touchSquare(10, 190, 5, true);
    EXPECT_EQ(boxes(grid.changed()), (std::vector<Box>{{0, 128, 64, 72}}));
}

// The rectangles cover exactly the marked tiles, each once, on random
// marks of small cells over a view that is not a whole number of them.
TEST(TileGrid, RectanglesCoverTheMarkedTilesExactlyOnce)
{
    std::srand(5);
    for (int round = 0; round < 50; ++round) {
        // The last column and row of cells are 4 to 7 units: the marks, at
        // units 1 to 3 of a cell, lie inside the view.
        const int width = 8 * (6 + std::rand() % 25) + 4 + std::rand() % 4;
        const int height = 8 * (4 + std::rand() % 12) + 4 + std::rand() % 4;
        TileGrid grid(8);
        grid.reset(Size{static_cast<float>(width), static_cast<float>(height)}, true);
        grid.beginFrame();
        const int columns = (width + 7) / 8, rows = (height + 7) / 8;
        std::vector<int> marked(static_cast<std::size_t>(columns) * rows, 0);
        for (int i = 0; i < columns * rows / 3; ++i) {
            const int c = std::rand() % columns, r = std::rand() % rows;
            grid.touchSquare(c * 8 + 2, r * 8 + 2, 1, true);
            marked[static_cast<std::size_t>(r) * columns + c] = 1;
        }
        std::vector<int> covered(marked.size(), 0);
        for (const Rect& rect : grid.changed()) {
            // Whole tiles, except where the view ends.
            ASSERT_EQ(static_cast<int>(rect.origin.x) % 8, 0);
            ASSERT_EQ(static_cast<int>(rect.origin.y) % 8, 0);
            for (int y = static_cast<int>(rect.origin.y); y < rect.origin.y + rect.size.height; y += 8)
                for (int x = static_cast<int>(rect.origin.x); x < rect.origin.x + rect.size.width; x += 8)
                    ++covered[static_cast<std::size_t>(y / 8) * columns + x / 8];
        }
        for (std::size_t i = 0; i < marked.size(); ++i)
            ASSERT_EQ(covered[i], marked[i]) << "round " << round << " tile " << i % columns << ", " << i / columns
                                             << " of " << columns << " x " << rows;
    }
}

TEST(TileGrid, AgesCountFramesSinceTheLastLight)
{
    TileGrid grid = gridOf(256, 64);
    const Julia::PixelPoint first{10, 10}, second{80, 10};
    grid.touchPoints({&first, 1}, true);  // frame 1
    grid.beginFrame();
    grid.touchPoints({&second, 1}, true);  // frame 2
    grid.touchSquare(140, 10, 5, false);   // black: changes, does not light
    EXPECT_EQ(boxes(grid.changed()), (std::vector<Box>{{64, 0, 128, 64}}));
    for (int i = 0; i < 3; ++i)
        grid.beginFrame();  // frame 5: the first tile is 4 frames old, the second 3
    EXPECT_TRUE(grid.changed().empty());
    struct Case {
        std::uint64_t youngest, oldest;
        std::vector<Box> tiles;
    };
    const Case cases[] = {
        {0, 2, {}}, {3, 3, {{64, 0, 64, 64}}}, {4, 4, {{0, 0, 64, 64}}}, {0, 100, {{0, 0, 128, 64}}}, {5, 9, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.youngest << " to " << c.oldest);
        EXPECT_EQ(boxes(grid.litAged(c.youngest, c.oldest)), c.tiles);
    }
    // What litAged gave counts as changed this frame.
    EXPECT_EQ(boxes(grid.changed()), (std::vector<Box>{{0, 0, 128, 64}}));
}

TEST(TileGrid, AnUnknownPictureIsLitEverywhere)
{
    TileGrid grid(64);
    grid.reset(Size{130, 64}, false);
    grid.beginFrame();
    EXPECT_EQ(boxes(grid.litAged(1, 1)), (std::vector<Box>{{0, 0, 130, 64}}));
    grid.beginFrame();
    grid.lightAll();
    EXPECT_EQ(boxes(grid.changed()), (std::vector<Box>{{0, 0, 130, 64}}));
    EXPECT_EQ(boxes(grid.litAged(0, 0)), (std::vector<Box>{{0, 0, 130, 64}}));

    TileGrid empty(8);
    empty.reset(Size{0, 0}, false);
    empty.beginFrame();
    const Julia::PixelPoint origin{0, 0};
    empty.touchPoints({&origin, 1}, true);
    EXPECT_TRUE(empty.changed().empty());
}

// The view marks tiles from the points it sent the GL: what the point sieve
// left of the erased and the frame's points marks the tiles, lit and
// changed, that all of them mark, frame after frame.
TEST(TileGrid, TheSievedPointsMarkWhatAllThePointsMark)
{
    std::mt19937 gen(8);
    const int width = 300, height = 200;
    std::uniform_int_distribution<std::int32_t> column(-4, width + 4), row(-4, height + 4);
    TileGrid all(8), sifted(8);
    all.reset(Size{float(width), float(height)}, true);
    sifted.reset(Size{float(width), float(height)}, true);
    PointSieve sieve;
    for (int frame = 0; frame < 100; ++frame) {
        std::vector<Julia::PixelPoint> spots(1 + gen() % 30);
        for (auto& p : spots)
            p = Julia::PixelPoint{column(gen), row(gen)};
        std::vector<Julia::PixelPoint> erased(gen() % 500), drawn(gen() % 500);
        for (auto* points : {&erased, &drawn})
            for (auto& p : *points)
                p = gen() % 4 == 0 ? Julia::PixelPoint{column(gen), row(gen)} : spots[gen() % spots.size()];
        sieve.sift(erased, drawn, width, height);
        all.beginFrame();
        sifted.beginFrame();
        all.touchPoints(erased, false);
        all.touchPoints(drawn, true);
        sifted.touchPoints(sieve.erased(), false);
        sifted.touchPoints(sieve.drawn(), true);
        ASSERT_EQ(boxes(sifted.changed()), boxes(all.changed())) << "frame " << frame;
        for (std::uint64_t age : {0, 1, 5}) {
            ASSERT_EQ(boxes(sifted.litAged(age, age)), boxes(all.litAged(age, age))) << "frame " << frame;
        }
    }
}

}  // namespace
