// SPDX-License-Identifier: MIT
// The veil in closed form, its lanes, and the picture kept in memory.
#include "CpuPicture.h"
#include "VeilLanes.h"
#include "VeilTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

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

// Every wider path gives the portable one's bits, shown pixels, colours
// and chunk states alike, on random pictures: random colours (some black),
// ages across and beyond the table, frame numbers near the 16-bit wrap.
TEST(VeilLanesTest, WidePathsGiveThePortableBits)
{
    std::mt19937 random(2024);
    constexpr std::size_t kChunks = 4096;
    const VeilPaths paths = availableVeilPaths();
    for (std::uint32_t length : {1u, 20u, 200u, 1000u}) {
        const VeilTable table(length);
        std::vector<std::uint32_t> colour(kChunks * kVeilChunk), shown(colour.size());
        std::vector<std::uint16_t> drawnAt(colour.size());
        const std::uint32_t frame = 65530 + random() % 20;
        for (std::size_t i = 0; i < colour.size(); ++i) {
            colour[i] = random() % 5 == 0 ? 0 : random() & 0xffffff;
            drawnAt[i] = static_cast<std::uint16_t>(frame - random() % (table.blackAfter() + 40));
            shown[i] = 0xff000000u | (random() % 3 == 0 ? random() & 0xffffff : 0);
        }
        // A chunk that is all black, and one dark already: no longer lit.
        for (int i = 0; i < kVeilChunk; ++i) {
            colour[i] = 0;
            drawnAt[kVeilChunk + i] = static_cast<std::uint16_t>(frame - table.blackAfter());
        }
        std::vector<std::uint32_t> chunks;
        for (std::uint32_t c = 0; c < kChunks; ++c)
            if (c < 2 || random() % 3 != 0)
                chunks.push_back(c);

        auto run = [&](const VeilPath& path, std::vector<std::uint32_t>& outColour, std::vector<std::uint32_t>& outShown) {
            outColour = colour;
            outShown = shown;
            std::vector<std::uint8_t> states(chunks.size());
            const VeilInput input{outColour.data(), drawnAt.data(), outShown.data(), table.factors(), table.blackAfter(),
                                  frame};
            path.veilChunks(input, chunks.data(), chunks.size(), states.data());
            return states;
        };
        std::vector<std::uint32_t> plainColour, plainShown;
        const auto plainStates = run(portableVeilPath(), plainColour, plainShown);
        EXPECT_EQ(plainStates[0] & kChunkLit, 0);
        EXPECT_EQ(plainStates[1] & kChunkLit, 0);
        // The portable path against the table, pixel by pixel.
        for (const std::uint32_t c : chunks)
            for (int i = 0; i < kVeilChunk; ++i) {
                const std::size_t at = std::size_t(c) * kVeilChunk + i;
                const std::uint32_t age = (frame - drawnAt[at]) & 0xffff;
                std::uint32_t want = 0xff000000u;
                for (int shift : {16, 8, 0})
                    want |= table.veiled((colour[at] >> shift) & 255, age) << shift;
                ASSERT_EQ(plainShown[at], want) << "pixel " << at;
                ASSERT_EQ(plainColour[at], age < table.blackAfter() ? colour[at] : 0u);
            }
        for (int p = 1; p < paths.count; ++p) {
            SCOPED_TRACE(paths.all[p]->name);
            std::vector<std::uint32_t> wideColour, wideShown;
            EXPECT_EQ(run(*paths.all[p], wideColour, wideShown), plainStates);
            EXPECT_EQ(wideShown, plainShown);
            EXPECT_EQ(wideColour, plainColour);
        }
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
    picture.veil(610);
    picture.setVeil(200);
    picture.veil(615);
    EXPECT_EQ(at(picture, 5, 0), VeilTable(200).veiled(table.veiled(255, 10), 5) * 0x010101u);
    picture.setVeil(0);
    EXPECT_EQ(at(picture, 5, 0), 0u);
    EXPECT_TRUE(picture.frame().whole);
}

}  // namespace
