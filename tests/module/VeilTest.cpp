// SPDX-License-Identifier: MIT
// The veil in closed form, its lanes, and the picture kept in memory.
#include "CpuPicture.h"
#include "VeilDrawings.h"
#include "VeilLanes.h"
#include "VeilTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

namespace {

// Every level at every age is the exact veil rounded to nearest (a tie may
// go either way: within half a level and the factor's own rounding), and 255 is black within
// L ln 512 frames.
TEST(VeilTableTest, GivesTheExactVeilRoundedToNearest)
{
    for (std::uint32_t length : {1u, 2u, 3u, 20u, 200u, 511u, 1000u}) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        const VeilTable table(length);
        EXPECT_LE(table.blackAfter(), std::uint32_t(length * std::log(512.0)) + 1);
        EXPECT_EQ(table.veiled(255, table.blackAfter()), 0u);
        EXPECT_GT(table.veiled(255, table.blackAfter() - 1), 0u);
        for (std::uint32_t age = 0; age <= table.blackAfter() + 2; ++age)
            for (std::uint32_t level = 0; level < 256; ++level) {
                const double exact = exactVeil(level, length, age);
                ASSERT_LE(std::abs(double(table.veiled(level, age)) - exact), 0.5 + 255 * 0.5 / 65536)
                    << "level " << level << " age " << age;
            }
        // Drawn now, a level shows as it is; far beyond, nothing.
        EXPECT_EQ(table.veiled(200, 0), 200u);
        EXPECT_EQ(table.veiled(255, 60000), 0u);
    }
}

// Every wider path gives the portable one's bits, shown pixels, drawing ids
// and chunk states alike, on random pictures: random ids (some none) of
// random looks, changed or not, lit or not.
TEST(VeilLanesTest, WidePathsGiveThePortableBits)
{
    std::mt19937 random(2024);
    constexpr std::size_t kChunks = 4096;
    const VeilPaths paths = availableVeilPaths();
    std::vector<std::uint32_t> looks(VeilDrawings::kIds, 0);
    for (std::size_t id = 1; id < looks.size(); ++id)
        looks[id] = (random() & 0xffffff) | (random() % 2 ? kLookChanged : 0) | (random() % 3 ? kLookLit : 0);
    std::vector<std::uint16_t> drawing(kChunks * kVeilChunk);
    std::vector<std::uint32_t> shown(drawing.size());
    for (std::size_t i = 0; i < drawing.size(); ++i) {
        drawing[i] = random() % 5 == 0 ? 0 : static_cast<std::uint16_t>(random());
        shown[i] = 0xff000000u | (random() & 0xffffff);
    }
    // A chunk of no drawings, and one of drawings dark for good: no longer
    // lit, and its ids given back.
    for (int i = 0; i < kVeilChunk; ++i) {
        drawing[i] = 0;
        drawing[kVeilChunk + i] = 7;
    }
    looks[7] = 0x000001 | kLookChanged;
    std::vector<std::uint32_t> chunks;
    for (std::uint32_t c = 0; c < kChunks; ++c)
        if (c < 2 || random() % 3 != 0)
            chunks.push_back(c);

    auto run = [&](const VeilPath& path, std::vector<std::uint16_t>& outDrawing, std::vector<std::uint32_t>& outShown) {
        outDrawing = drawing;
        outShown = shown;
        std::vector<std::uint8_t> states(chunks.size());
        path.veilChunks(VeilInput{outDrawing.data(), outShown.data(), looks.data()}, chunks.data(), chunks.size(),
                        states.data());
        return states;
    };
    std::vector<std::uint16_t> plainDrawing;
    std::vector<std::uint32_t> plainShown;
    const auto plainStates = run(portableVeilPath(), plainDrawing, plainShown);
    EXPECT_EQ(plainStates[0], 0);
    EXPECT_EQ(plainStates[1], kChunkChanged);
    // The portable path against its definition: a chunk is written whole
    // where a look in it changed.
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const std::size_t first = std::size_t(chunks[k]) * kVeilChunk;
        bool chunkChanged = false;
        for (int i = 0; i < kVeilChunk; ++i)
            chunkChanged |= (looks[drawing[first + i]] & kLookChanged) != 0;
        for (std::size_t at = first; at < first + kVeilChunk; ++at) {
            const std::uint32_t look = looks[drawing[at]];
            ASSERT_EQ(plainShown[at], chunkChanged ? 0xff000000u | (look & 0xffffff) : shown[at]) << "pixel " << at;
            ASSERT_EQ(plainDrawing[at], look & kLookLit ? drawing[at] : 0) << "pixel " << at;
        }
    }
    for (int p = 1; p < paths.count; ++p) {
        SCOPED_TRACE(paths.all[p]->name);
        std::vector<std::uint16_t> wideDrawing;
        std::vector<std::uint32_t> wideShown;
        EXPECT_EQ(run(*paths.all[p], wideDrawing, wideShown), plainStates);
        EXPECT_EQ(wideDrawing, plainDrawing);
        EXPECT_EQ(wideShown, plainShown);
    }
}

std::uint32_t at(const CpuPicture& picture, int x, int yFromBottom)
{
    return picture.shown(x, picture.height() - 1 - yFromBottom) & 0xffffff;
}

// Without a veil a rectangle replaces what lay under it, clipped, and only
// what really changed is reported, in the runs a display copies.
TEST(CpuPictureTest, DrawingReplacesAndReportsWhatChanged)
{
    CpuPicture picture;
    picture.reset(40, 10);
    EXPECT_TRUE(picture.frame().whole);
    EXPECT_EQ(picture.frame().stride, 48);
    picture.clearChanges();
    picture.fill(PixelRect{-1, -1, 2, 2}, 0x102030, 0);
    picture.fill(PixelRect{39, 9, 2, 2}, 0x405060, 0);
    EXPECT_EQ(at(picture, 0, 0), 0x102030u);
    EXPECT_EQ(at(picture, 1, 0), 0u);
    EXPECT_EQ(at(picture, 39, 9), 0x405060u);
    const RasterFrame frame = picture.frame();
    EXPECT_FALSE(frame.whole);
    // Row 9 from the bottom is the top row: run 2 of it; row 0 is the last.
    ASSERT_EQ(frame.changedRuns.size(), 2u);
    EXPECT_EQ(frame.changedRuns[0], 9u * 3);
    EXPECT_EQ(frame.changedRuns[1], 2u);
    picture.clearChanges();
    picture.fill(PixelRect{0, 0, 1, 1}, 0x102030, 1);
    EXPECT_TRUE(picture.frame().changedRuns.empty());
}

// With a veil the last drawing wins, and a pixel fades by the table from
// the frame it was drawn at; the chunks with light go dark and are left.
TEST(CpuPictureTest, AVeiledPictureFadesFromEachDrawing)
{
    CpuPicture picture;
    picture.reset(32, 4);
    picture.setVeil(20);
    const VeilTable table(20);
    picture.fill(PixelRect{0, 0, 2, 2}, 0xff8000, 100);
    picture.fill(PixelRect{1, 1, 2, 2}, 0x00ff00, 103);
    for (std::uint32_t frame = 103; frame < 103 + table.blackAfter() + 5; ++frame) {
        picture.veil(frame);
        EXPECT_EQ(at(picture, 0, 0), table.veiled(255, frame - 100) << 16 | table.veiled(128, frame - 100) << 8);
        EXPECT_EQ(at(picture, 1, 1), table.veiled(255, frame - 103) << 8);
    }
    EXPECT_EQ(picture.litChunks(), 0u);
    picture.clearChanges();
    picture.veil(500);
    EXPECT_TRUE(picture.frame().changedRuns.empty());
    // Under a new length a pixel keeps 1 - 1/L of what it shows; a veil's
    // end begins on black.
    picture.fill(PixelRect{5, 0, 1, 1}, 0xffffff, 600);
    picture.fill(PixelRect{6, 1, 1, 1}, 0x0000ff, 600);
    picture.veil(610);
    // The ids of the drawings gone dark are given to these two: pixels
    // that showed them stay black.
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}})
        EXPECT_EQ(at(picture, x, y), 0u) << x << ", " << y;
    picture.setVeil(200);
    picture.veil(615);
    EXPECT_EQ(at(picture, 5, 0), VeilTable(200).veiled(table.veiled(255, 10), 5) * 0x010101u);
    picture.setVeil(0);
    EXPECT_EQ(at(picture, 5, 0), 0u);
    EXPECT_TRUE(picture.frame().whole);
}

// Drawings hold 16-bit ids: a picture drawn over in more levels than that
// within a trail gives back the ids no pixel holds, and shows each pixel's
// last drawing all the same.
TEST(CpuPictureTest, DrawingOverInMoreLevelsThanIdsKeepsTheLastOfEach)
{
    CpuPicture picture;
    picture.reset(32, 2);
    picture.setVeil(1000);
    picture.fill(PixelRect{3, 1, 1, 1}, 0x0000ff, 1);
    for (std::uint32_t level = 1; level <= VeilDrawings::kIds + 100; ++level)
        picture.fill(PixelRect{0, 0, 2, 1}, level * 97 & 0xffffff, 1 + level / 1000);
    const std::uint32_t last = (VeilDrawings::kIds + 100) * 97 & 0xffffff;
    picture.veil(80);
    const VeilTable table(1000);
    std::uint32_t want = 0;
    for (int shift : {16, 8, 0})
        want |= table.veiled((last >> shift) & 255, 80 - (1 + (VeilDrawings::kIds + 100) / 1000)) << shift;
    EXPECT_EQ(at(picture, 0, 0), want);
    EXPECT_EQ(at(picture, 1, 0), want);
    EXPECT_EQ(at(picture, 3, 1), table.veiled(255, 79));
}

}  // namespace
