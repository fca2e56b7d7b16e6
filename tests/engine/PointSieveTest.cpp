// SPDX-License-Identifier: MIT
// The sieve against drawing every point: the same pixels in the same
// colours, on many random frames.
#include "PointSieve.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <utility>
#include <vector>

namespace {

// A picture of a view and a margin, painted with opaque plain 2-pixel
// points as the GL paints them: a vertex (x, y) covers the pixels x - 1 and
// x of the rows y - 1 and y. Pixels beyond the picture are not kept.
class Painter {
public:
    Painter(int width, int height)
        : width_(width + 2 * kMargin), height_(height + 2 * kMargin), pixels_(width_ * height_, kUntouched)
    {
    }

    void paint(std::span<const PixelPoint> points, int colour)
    {
        for (const PixelPoint& p : points)
            for (std::int64_t y = std::int64_t{p.row} - 1; y <= p.row; ++y)
                for (std::int64_t x = std::int64_t{p.column} - 1; x <= p.column; ++x)
                    if (x + kMargin >= 0 && y + kMargin >= 0 && x + kMargin < width_ && y + kMargin < height_)
                        pixels_[(y + kMargin) * width_ + x + kMargin] = colour;
    }
    const std::vector<int>& pixels() const { return pixels_; }

private:
    static constexpr int kMargin = 4;
    static constexpr int kUntouched = -1;
    int width_, height_;
    std::vector<int> pixels_;
};

constexpr int kBlack = 0;
constexpr int kColour = 1;

// Points bunched as a frame's are: most on a few positions in and around
// the view, some on its edges and beyond, and the odd NaN's INT32_MIN.
std::vector<PixelPoint> randomPoints(std::mt19937& gen, int width, int height, std::size_t count)
{
    std::uniform_int_distribution<std::int32_t> column(-3, width + 3);
    std::uniform_int_distribution<std::int32_t> row(-3, height + 3);
    std::vector<PixelPoint> favourites(1 + gen() % 40);
    for (PixelPoint& p : favourites)
        p = PixelPoint{column(gen), row(gen)};
    std::vector<PixelPoint> points(count);
    for (PixelPoint& p : points) {
        const unsigned kind = gen() % 16;
        if (kind == 0)
            p = PixelPoint{INT32_MIN, INT32_MIN};
        else if (kind < 6)
            p = PixelPoint{column(gen), row(gen)};
        else
            p = favourites[gen() % favourites.size()];
    }
    return points;
}

bool isSubsequence(std::span<const PixelPoint> part, std::span<const PixelPoint> whole)
{
    std::size_t i = 0;
    for (const PixelPoint& p : whole)
        if (i < part.size() && part[i].column == p.column && part[i].row == p.row)
            ++i;
    return i == part.size();
}

TEST(PointSieve, LeavesThePictureOfEveryPointDrawn)
{
    struct View {
        std::uint32_t width, height;
    };
    // Sizes change from one frame to the next, as a resized view's do; the
    // last is wider than the sieve sifts.
    const View views[] = {{0, 0}, {1, 1}, {7, 5}, {64, 64}, {7, 5}, {200, 120}, {8200, 3}};
    std::mt19937 gen(5);
    PointSieve sieve;
    for (const View& view : views) {
        SCOPED_TRACE(testing::Message() << view.width << " x " << view.height);
        for (int frame = 0; frame < 200; ++frame) {
            const std::size_t count = frame % 50 == 0 ? 0 : 1 + gen() % 600;
            const auto erased = randomPoints(gen, view.width, view.height, count);
            const auto drawn = randomPoints(gen, view.width, view.height, frame % 7 == 0 ? 0 : count);
            sieve.sift(erased, drawn, view.width, view.height);

            const int width = static_cast<int>(std::min<std::uint32_t>(view.width, 300));
            Painter all(width, view.height), sifted(width, view.height);
            all.paint(erased, kBlack);
            all.paint(drawn, kColour);
            sifted.paint(sieve.erased(), kBlack);
            sifted.paint(sieve.drawn(), kColour);
            ASSERT_EQ(sifted.pixels(), all.pixels()) << "frame " << frame;

            // Each pass in its order; no sifted position twice (up to 8191
            // a side).
            ASSERT_TRUE(isSubsequence(sieve.erased(), erased));
            ASSERT_TRUE(isSubsequence(sieve.drawn(), drawn));
            const auto right = static_cast<std::int32_t>(std::min<std::uint32_t>(view.width, 8191));
            const auto top = static_cast<std::int32_t>(std::min<std::uint32_t>(view.height, 8191));
            std::set<std::pair<std::int32_t, std::int32_t>> seen;
            for (auto kept : {sieve.drawn(), sieve.erased()}) {
                for (const PixelPoint& p : kept) {
                    if (p.column >= 0 && p.row >= 0 && p.column <= right && p.row <= top) {
                        ASSERT_TRUE(seen.insert({p.column, p.row}).second) << p.column << ", " << p.row;
                    }
                }
            }
        }
    }
}

TEST(PointSieve, KeepsOnlyWhatIsDrawnOverNothing)
{
    struct Case {
        const char* what;
        std::vector<PixelPoint> erased, drawn;
        std::vector<PixelPoint> keptErased, keptDrawn;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}, {}},
        {"repeats", {{3, 4}, {3, 4}, {5, 5}}, {{1, 1}, {1, 1}, {1, 1}}, {{3, 4}, {5, 5}}, {{1, 1}}},
        {"an erase point drawn over", {{3, 4}, {1, 1}, {2, 2}}, {{1, 1}}, {{3, 4}, {2, 2}}, {{1, 1}}},
        {"a neighbour covers half: kept", {{3, 4}}, {{4, 4}}, {{3, 4}}, {{4, 4}}},
        {"the view's corners are sifted",
         {{0, 0}, {0, 0}, {10, 8}, {10, 8}},
         {},
         {{0, 0}, {10, 8}},
         {}},
        {"beyond them, every point is kept",
         {{-1, 0}, {-1, 0}, {11, 8}, {11, 8}, {INT32_MIN, INT32_MIN}},
         {{11, 8}, {0, 9}, {0, 9}},
         {{-1, 0}, {-1, 0}, {11, 8}, {11, 8}, {INT32_MIN, INT32_MIN}},
         {{11, 8}, {0, 9}, {0, 9}}},
    };
    PointSieve sieve;
    auto same = [](std::span<const PixelPoint> a, const std::vector<PixelPoint>& b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].column != b[i].column || a[i].row != b[i].row)
                return false;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sieve.sift(c.erased, c.drawn, 10, 8);
        EXPECT_TRUE(same(sieve.erased(), c.keptErased));
        EXPECT_TRUE(same(sieve.drawn(), c.keptDrawn));
    }
}

}  // namespace
