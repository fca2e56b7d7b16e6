// SPDX-License-Identifier: MIT
#include "EscapeKernels.h"
#include "EscapeRows.h"
#include "Julia.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Image = std::vector<std::uint32_t>;

struct Window {
    float xUL, yUL, xW, yW;
};

// The full set, a strip near the boundary of c = -0.8 + 0.156i, and a
// window so small that the scan lines' running subtraction drifts.
const Window kWindows[] = {{-2.0f, 2.0f, 4.0f, 4.0f}, {-0.3f, 0.9f, 0.6f, 0.35f}, {0.1f, 0.2f, 0.0003f, 0.0002f}};

class Rows : public testing::Test {
protected:
    void SetUp() override
    {
        ::srandom(5);
        auto colorizer = std::make_unique<Colorizer>();
        colorizer->initRandomColors();
        julia.setColorizer(std::move(colorizer));
        julia.juliaAtPointWithReal(-0.8f, 0.156f);
        julia.maxIter = 200;
    }

    void look(const Window& v)
    {
        julia.xUL = v.xUL;
        julia.yUL = v.yUL;
        julia.xW = v.xW;
        julia.yW = v.yW;
    }

    // The image as `threads` threads render it, each taking the next band of
    // `band` rows as it becomes free.
    static Image banded(const EscapeRows& rows, std::uint32_t band, unsigned threads)
    {
        const std::uint32_t w = rows.width(), h = rows.height();
        Image image(std::size_t{w} * h, 0xDEADBEEF);
        std::atomic<std::uint32_t> nextBand{0};
        std::atomic<bool> ok{true};
        auto work = [&] {
            for (std::uint32_t b; (b = nextBand++) * std::uint64_t{band} < h;) {
                const std::uint32_t first = b * band, count = std::min(band, h - first);
                ok = rows.rows(first, count, image.data() + std::size_t{first} * w) && ok;
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t)
            pool.emplace_back(work);
        for (std::thread& t : pool)
            t.join();
        EXPECT_TRUE(ok);
        return image;
    }

    Julia julia;
};

TEST_F(Rows, AnySplitIntoBandsOnAnyThreadsIsTheWholeImage)
{
    const EscapeKind kinds[] = {EscapeKind::Block, EscapeKind::ScanLine, EscapeKind::Smooth, EscapeKind::Timed,
                                EscapeKind::Guess};
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{33, 17}, {77, 50}, {16, 1}, {5, 40}, {100, 37}};
    for (const Window& v : kWindows) {
        look(v);
        for (const EscapeKind kind : kinds)
            for (const auto& [w, h] : sizes) {
                const EscapeRows rows(julia, kind, w, h);
                ASSERT_TRUE(rows.valid());
                Image whole(std::size_t{w} * h);
                ASSERT_TRUE(rows.rows(0, h, whole.data()));
                for (const std::uint32_t band : {1u, 3u, 7u, 16u, 17u, 32u, 64u}) {
                    if (band % rows.alignment() != 0)
                        continue;
                    for (const unsigned threads : {1u, 2u, 3u, 7u})
                        ASSERT_EQ(banded(rows, band, threads), whole)
                            << "kind " << static_cast<int>(kind) << ", " << w << " x " << h << ", window "
                            << v.xUL << ", bands of " << band << ", " << threads << " threads";
                }
            }
    }
}

TEST_F(Rows, WholeRangeIsWhatTheEngineMessagesReturn)
{
    // The messages' images hold the definitions' samples (EscapeRendererTest);
    // the row entry must give the same words for every window.
    const std::uint32_t w = 48, h = 35;
    for (const Window& v : kWindows) {
        look(v);
        for (const bool smooth : {false, true}) {
            julia.antiAlias = smooth;
            testing::internal::CaptureStdout();
            const PixelImage scan = julia.juliaScanLineWithSize(Size{w, h}, 0);
            testing::internal::GetCapturedStdout();
            Image rows(std::size_t{w} * h);
            ASSERT_TRUE(EscapeRows(julia, smooth ? EscapeKind::Smooth : EscapeKind::ScanLine, w, h)
                            .rows(0, h, rows.data()));
            EXPECT_EQ(Image(scan.get(), scan.get() + rows.size()), rows) << "smooth " << smooth;
        }
        const PixelImage block = julia.juliaWithSize(Size{w, h}, 0);
        Image rows(std::size_t{w} * h);
        ASSERT_TRUE(EscapeRows(julia, EscapeKind::Block, w, h).rows(0, h, rows.data()));
        EXPECT_EQ(Image(block.get(), block.get() + rows.size()), rows);
    }
}

TEST_F(Rows, GuessingAgreesWithTheBlockRendererAlmostEverywhere)
{
    // Windows of the full set, of its boundary and of its inside: a guessed
    // pixel may differ only where a detail slips between five probes.
    struct Case {
        float c, ci;
        Window v;
        double mostDiffering;
    };
    const Case cases[] = {{-0.8f, 0.156f, {-2.0f, 2.0f, 4.0f, 4.0f}, 0.001},
                          {-0.8f, 0.156f, {-0.3f, 0.9f, 0.6f, 0.35f}, 0.002},
                          {-0.123f, 0.745f, {-2.0f, 2.0f, 4.0f, 4.0f}, 0.005},
                          {-0.1f, 0.1f, {-0.5f, 0.5f, 1.0f, 1.0f}, 0.0}};
    const std::uint32_t w = 320, h = 200;
    for (const Case& c : cases) {
        julia.juliaAtPointWithReal(c.c, c.ci);
        look(c.v);
        Image block(std::size_t{w} * h), guess(block.size());
        ASSERT_TRUE(EscapeRows(julia, EscapeKind::Block, w, h).rows(0, h, block.data()));
        ASSERT_TRUE(EscapeRows(julia, EscapeKind::Guess, w, h).rows(0, h, guess.data()));
        std::size_t differing = 0;
        for (std::size_t i = 0; i < block.size(); ++i)
            differing += block[i] != guess[i];
        EXPECT_LE(static_cast<double>(differing) / static_cast<double>(block.size()), c.mostDiffering)
            << "window at " << c.v.xUL << ", " << c.v.yUL << ": " << differing << " pixels differ";
    }
}

TEST_F(Rows, GuessingFillsWithTheCommonCountNotAMarker)
{
    // Inside the set every probe counts 0: the block stays black, unlike the
    // timed view's 320. Far outside every point escapes at once: 0 as well.
    julia.juliaAtPointWithReal(-0.1f, 0.1f);
    for (const Window& v : {Window{-0.05f, 0.05f, 0.1f, 0.1f}, Window{10.0f, 12.0f, 1.0f, 1.0f}}) {
        look(v);
        Image guess(16 * 16, 7);
        ASSERT_TRUE(EscapeRows(julia, EscapeKind::Guess, 16, 16).rows(0, 16, guess.data()));
        EXPECT_EQ(guess, Image(16 * 16, 0)) << v.xUL;
    }
    // A window where the counts rise from one side: filled blocks take the
    // count their probes share, coloured as the block renderer colours it.
    look(Window{1.1f, 0.3f, 0.3f, 0.3f});
    const std::uint32_t w = 64, h = 48;
    Image block(std::size_t{w} * h), guess(block.size());
    ASSERT_TRUE(EscapeRows(julia, EscapeKind::Block, w, h).rows(0, h, block.data()));
    ASSERT_TRUE(EscapeRows(julia, EscapeKind::Guess, w, h).rows(0, h, guess.data()));
    EXPECT_EQ(guess, block);
    EXPECT_NE(std::count(block.begin(), block.end(), block[0]), static_cast<std::ptrdiff_t>(block.size()))
        << "the window shows one colour only";
}

TEST_F(Rows, SizesTheTablesCannotHoldAreRefused)
{
    EXPECT_FALSE(EscapeRows(julia, EscapeKind::Smooth, INT32_MAX, 1).valid());
    EXPECT_FALSE(EscapeRows(EscapeView{0, 0, -2, 2, 4, 4, 64}, nullptr, EscapeKind::Block, 16, 16).valid());
    EXPECT_TRUE(EscapeRows(EscapeView{0, 0, -2, 2, 4, 4, 64}, nullptr, EscapeKind::Timed, 16, 16).valid());
}

}  // namespace
