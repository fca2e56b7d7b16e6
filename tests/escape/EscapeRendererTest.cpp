// SPDX-License-Identifier: MIT
#include "EscapeKernels.h"
#include "FourLaneReference.h"
#include "Julia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Image = std::vector<std::uint32_t>;

// The images as the renderers' definitions place their samples, built
// point by point from the four-lane reference.
class Renderers : public testing::Test {
protected:
    void SetUp() override
    {
        ::srandom(1);
        auto colorizer = std::make_unique<Colorizer>();
        colorizer->initRandomColors();
        julia.setColorizer(std::move(colorizer));
        julia.juliaAtPointWithReal(-0.8f, 0.156f);
        julia.maxIter = 64;
    }

    Image copy(const PixelImage& image, std::uint32_t w, std::uint32_t h) const
    {
        return Image(image.get(), image.get() + std::size_t{w} * h);
    }

    void colour(Image& counts) const
    {
        julia.colorizer->colorizeScanLineWithBuffer(counts.data(), static_cast<std::int32_t>(counts.size()));
    }

    std::uint32_t count(float x, float y) const
    {
        return reference::laneCount(julia.c, julia.ci, x, y, static_cast<std::int32_t>(julia.maxIter)).value_or(0);
    }

    // Counts of blocks of 16: a block's rows start at x_left = step_x col0 +
    // xUL (fused), y = yUL - step_y row (fused), spacing (16 step_x) / 16.
    // `fused` false rounds the products first, to show what the fused
    // steps change.
    Image blockCounts(std::uint32_t w, std::uint32_t h, float xUL, float yUL, float xW, float yW,
                      bool fused = true) const
    {
        const float sx = xW / static_cast<float>(w);
        const float sy = yW / static_cast<float>(h);
        auto at = [fused](float step, std::uint32_t i, float origin) {
            volatile float product = step * static_cast<float>(i);
            return fused ? std::fma(step, static_cast<float>(i), origin) : product + origin;
        };
        Image img(std::size_t{w} * h);
        for (std::uint32_t k = 0; k < h; ++k)
            for (std::uint32_t col0 = 0; col0 < w; col0 += 16) {
                const float xLeft = at(sx, col0, xUL);
                const auto re = reference::realParts(xLeft, sx * 16.0f, 16, 16);
                const float y = at(-sy, k, yUL);
                for (std::uint32_t j = col0; j < w && j < col0 + 16; ++j)
                    img[k * w + j] = count(re[j - col0], y);
            }
        return img;
    }

    Julia julia;
};

TEST_F(Renderers, BlockImagesOfEveryShape)
{
    // Full blocks, a last block row of one row (16 x 17), of eight (40), and
    // widths that end inside a block. 77 x 17 has pixels whose counts change
    // when x_left or a row's y is rounded after its product as well.
    for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {16, 16}, {16, 17}, {32, 40}, {33, 20}, {1, 1}, {5, 3}, {47, 18}, {77, 17}}) {
        PixelImage image = julia.juliaWithSize(Size{static_cast<float>(w), static_cast<float>(h)}, 0);
        ASSERT_TRUE(image);
        Image want = blockCounts(w, h, julia.xUL, julia.yUL, julia.xW, julia.yW);
        colour(want);
        EXPECT_EQ(copy(image, w, h), want) << w << " x " << h;
    }
    EXPECT_NE(blockCounts(77, 17, julia.xUL, julia.yUL, julia.xW, julia.yW),
              blockCounts(77, 17, julia.xUL, julia.yUL, julia.xW, julia.yW, false))
        << "77 x 17 no longer shows the fused steps";
}

TEST_F(Renderers, FullSetSixteenSquare)
{
    // step 0.25: pixel (0, 0) is -2 + 2i, gone at once, black; pixel (8, 8)
    // is the origin.
    PixelImage image = julia.juliaSolidGuessingWithSize(Size{16, 16}, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image[0], 0u);
    Image centre{count(0.0f, 0.0f)};
    colour(centre);
    EXPECT_EQ(image[8 * 16 + 8], centre[0]);
}

TEST_F(Renderers, PlainScanLinesStepDownByRunningSubtraction)
{
    // 33 x 17 has rows where yUL - k step_y in one rounding lands on another
    // float than k subtractions do, and points there whose counts differ.
    int shown = 0;
    for (const auto& [w, h] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{16, 40}, {33, 17}, {1, 300}}) {
        PixelImage image = julia.juliaScanLineWithSize(Size{static_cast<float>(w), static_cast<float>(h)}, 0);
        ASSERT_TRUE(image);
        const float sy = julia.yW / static_cast<float>(h);
        const auto re = reference::realParts(julia.xUL, julia.xW, static_cast<std::int32_t>(w), w);
        Image want(std::size_t{w} * h), fused(std::size_t{w} * h);
        float y = julia.yUL;
        for (std::uint32_t k = 0; k < h; ++k, y = y - sy)
            for (std::uint32_t j = 0; j < w; ++j) {
                want[k * w + j] = count(re[j], y);
                fused[k * w + j] = count(re[j], std::fma(-sy, static_cast<float>(k), julia.yUL));
            }
        colour(want);
        colour(fused);
        shown += want != fused;
        EXPECT_EQ(copy(image, w, h), want) << w << " x " << h;
    }
    EXPECT_GT(shown, 0) << "no case tells the running subtraction from one product";
}

TEST_F(Renderers, AntiAliasedRowsAroundEachPixelCentre)
{
    julia.toggleLightBlur();
    // In 24 x 12 a row edge reached by running subtraction lies on another
    // float than yUL - (k + 1) step_y in one rounding, and the counts differ.
    int shown = 0;
    for (const auto& [w, h] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{16, 5}, {20, 9}, {3, 2}, {24, 12}}) {
        testing::internal::CaptureStdout();
        PixelImage image = julia.juliaScanLineWithSize(Size{static_cast<float>(w), static_cast<float>(h)}, 0);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(image);
        const std::uint32_t w2 = 2 * w + 16;
        const float sy = julia.yW / static_cast<float>(h);
        const float hx = julia.xW / static_cast<float>(2 * w);
        const auto re = reference::realParts(julia.xUL, hx * static_cast<float>(w2), static_cast<std::int32_t>(w2), w2);
        auto samples = [&](float y) {
            Image s(w2);
            for (std::uint32_t j = 0; j < w2; ++j)
                s[j] = count(re[j], y);
            colour(s);
            return s;
        };
        // Above at the pixel's upper edge, Row at its middle, Below at its
        // lower edge; edges by running subtraction, or by one product.
        auto expected = [&](bool running) {
            Image want(std::size_t{w} * h);
            float y = julia.yUL;
            for (std::uint32_t k = 0; k < h; ++k) {
                const float next = running ? y - sy : std::fma(-sy, static_cast<float>(k + 1), julia.yUL);
                const Image above = samples(y), row = samples(y - sy * 0.5f), below = samples(next);
                julia.colorizer->lightBlurWithOutput(want.data() + k * w, w, row.data(), above.data(), below.data());
                y = next;
            }
            return want;
        };
        const Image want = expected(true);
        shown += want != expected(false);
        EXPECT_EQ(copy(image, w, h), want) << w << " x " << h;
    }
    EXPECT_GT(shown, 0) << "no case tells the running subtraction from one product";
}

TEST_F(Renderers, AntiAliasedModePrintsWidthSpanAndPixels)
{
    julia.toggleLightBlur();
    testing::internal::CaptureStdout();
    PixelImage image = julia.juliaScanLineWithSize(Size{640, 1}, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "4.000000 4.050000 640\n");
    EXPECT_TRUE(image);
}

TEST_F(Renderers, FrameNumberChangesNothing)
{
    for (const bool smooth : {false, true}) {
        julia.antiAlias = smooth;
        testing::internal::CaptureStdout();
        const Size size{48, 20};
        PixelImage a = julia.juliaScanLineWithSize(size, 0), b = julia.juliaScanLineWithSize(size, 4321);
        PixelImage c = julia.juliaWithSize(size, 1), d = julia.juliaWithSize(size, 99999);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(copy(a, 48, 20), copy(b, 48, 20));
        EXPECT_EQ(copy(c, 48, 20), copy(d, 48, 20));
    }
}

TEST_F(Renderers, TimedBlocksFillAgreeingProbesWith320)
{
    // A fat set, with whole blocks inside it and whole blocks far outside;
    // in the last case the set crosses a last block row of 6 rows, whose
    // lower probes lie 6 rows down and whose middle one 3, not 16 and 8.
    julia.juliaAtPointWithReal(-0.1f, 0.1f);
    struct Case {
        std::uint32_t w, h;
        float xUL, yUL, xW, yW;
    };
    int bottomShown = 0, middleShown = 0;
    for (const Case& c : {Case{96, 80, -2.0f, 2.0f, 4.0f, 4.0f}, Case{101, 71, -2.0f, 2.0f, 4.0f, 4.0f},
                          Case{48, 22, -2.0f, 0.5f, 4.0f, 1.0f}}) {
        const std::uint32_t w = c.w, h = c.h;
        testing::internal::CaptureStdout();
        PixelImage image = juliaSolidGuessingWithSize(w, h, julia.c, julia.ci, c.xUL, c.yUL, c.xW, c.yW, 64);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(image);
        EXPECT_TRUE(testing::internal::RE::FullMatch(out, "Nanoseconds Taken: [0-9]+\n")) << out;

        // Raw counts, except where the five probes agree.
        Image want = blockCounts(w, h, c.xUL, c.yUL, c.xW, c.yW);
        const float sx = c.xW / static_cast<float>(w), sy = c.yW / static_cast<float>(h);
        auto at = [](float s, std::uint32_t i, float o) { return std::fma(s, static_cast<float>(i), o); };
        auto probe = [&](float x, float y) { return juliaPixel(julia.c, julia.ci, x, y, 64); };
        // The probes of the block at (row0, col0) with its lower edge and
        // middle `bottom` and `middle` rows down.
        auto uniform = [&](std::uint32_t row0, std::uint32_t col0, std::uint32_t bottom, std::uint32_t middle) {
            const float xl = at(sx, col0, c.xUL), xr = at(sx, col0 + 16, c.xUL), xm = at(sx, col0 + 8, c.xUL);
            const float yt = at(-sy, row0, c.yUL), yb = at(-sy, row0 + bottom, c.yUL);
            const std::int32_t tl = probe(xl, yt);
            return probe(xl, yb) == tl && probe(xr, yt) == tl && probe(xr, yb) == tl &&
                   probe(xm, at(-sy, row0 + middle, c.yUL)) == tl;
        };
        int filled = 0;
        for (std::uint32_t row0 = 0; row0 < h; row0 += 16) {
            const std::uint32_t bh = std::min(16u, h - row0);
            for (std::uint32_t col0 = 0; col0 < w; col0 += 16) {
                const bool same = uniform(row0, col0, bh, bh / 2);
                bottomShown += same != uniform(row0, col0, 16, bh / 2);
                middleShown += same != uniform(row0, col0, bh, 8);
                if (!same)
                    continue;
                ++filled;
                for (std::uint32_t k = row0; k < row0 + bh; ++k)
                    for (std::uint32_t j = col0; j < w && j < col0 + 16; ++j)
                        want[k * w + j] = 320;
            }
        }
        EXPECT_GT(filled, 0) << "no block was uniform: the case shows nothing";
        EXPECT_EQ(copy(image, w, h), want) << w << " x " << h;
    }
    EXPECT_GT(bottomShown, 0) << "no short block decides differently with the lower probes of a full one";
    EXPECT_GT(middleShown, 0) << "no short block decides differently with the middle probe of a full one";
}

TEST_F(Renderers, TimedBlockInsideTheSetIs320NotZero)
{
    testing::internal::CaptureStdout();
    PixelImage image = juliaSolidGuessingWithSize(16, 16, 0.0f, 0.0f, -0.1f, 0.1f, 0.2f, 0.2f, 64);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Nanoseconds Taken: ", 0), 0u);
    ASSERT_TRUE(image);
    EXPECT_EQ(copy(image, 16, 16), Image(256, 320));
}

TEST_F(Renderers, ImagesThatCannotBeAllocatedAreNull)
{
    // 2^32 - 1 squared words do not fit the address space.
    const Size huge{4294967040.0f, 4294967040.0f};
    EXPECT_FALSE(julia.juliaWithSize(huge, 0));
    EXPECT_FALSE(julia.juliaScanLineWithSize(huge, 0));
    julia.toggleLightBlur();
    EXPECT_FALSE(julia.juliaScanLineWithSize(huge, 0));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(juliaSolidGuessingWithSize(UINT32_MAX, UINT32_MAX, 0.0f, 0.0f, -2.0f, 2.0f, 4.0f, 4.0f, 64));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Renderers, EmptyImagesComputeNothing)
{
    for (const Size size : {Size{0, 16}, Size{16, 0}, Size{0, 0}}) {
        EXPECT_TRUE(julia.juliaWithSize(size, 0));
        EXPECT_TRUE(julia.juliaScanLineWithSize(size, 0));
    }
}

}  // namespace
