// SPDX-License-Identifier: MIT
#include "EscapeBatch.h"
#include "FourLaneReference.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Every path this machine can run, the portable one included, must store
// exactly the counts of the four-lane definition: same lanes, same slots,
// bounded and out-of-width slots untouched.
class EveryPath : public testing::TestWithParam<const EscapePath*> {};

struct Line {
    float x0, span, y;
    std::int32_t width;
};

// Runs one batch of several lines (so the wide paths interleave chunks of
// different lines and refill their slots) and checks each against the
// definition.
void checkBatch(const EscapePath& path, float cRe, float cIm, std::int32_t maxIter, const std::vector<Line>& lines,
                std::mt19937& rng)
{
    constexpr std::uint32_t kSentinel = 0xA5A5A5A5;
    constexpr std::int32_t kMargin = 24;
    std::vector<std::vector<std::uint32_t>> buffers;
    std::vector<EscapeSegment> segments;
    for (const Line& l : lines) {
        std::vector<std::uint32_t> b(static_cast<std::size_t>(l.width + kMargin), kSentinel);
        // Random old values in the line: bounded points must keep them.
        for (std::int32_t k = 0; k < l.width; ++k)
            b[k] = rng() % 3 == 0 ? rng() : 0;
        buffers.push_back(std::move(b));
    }
    const std::vector<std::vector<std::uint32_t>> before = buffers;
    for (std::size_t i = 0; i < lines.size(); ++i)
        segments.push_back(
            escapeSegment(lines[i].x0, lines[i].span, lines[i].width, lines[i].y, buffers[i].data(), lines[i].width));
    path.run(EscapeBatch{cRe, cIm, maxIter, segments.data(), static_cast<std::int32_t>(segments.size())});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        const auto want = reference::scanLine(cRe, cIm, before[i], l.width, l.x0, l.span, l.y, maxIter);
        ASSERT_EQ(buffers[i], want) << path.name << ": c = " << cRe << " + " << cIm << "i, maxIter " << maxIter
                                    << ", line " << i << " width " << l.width << " x0 " << l.x0 << " span "
                                    << l.span << " y " << l.y;
    }
}

TEST_P(EveryPath, MatchesTheFourLaneDefinitionOnRandomRows)
{
    const EscapePath& path = *GetParam();
    std::mt19937 rng(20261212);
    std::uniform_real_distribution<float> cPart(-1.0f, 1.0f);
    std::uniform_real_distribution<float> start(-2.0f, 1.5f);
    std::uniform_real_distribution<float> extent(0.001f, 4.0f);
    std::uniform_int_distribution<std::int32_t> width(1, 100);
    std::uniform_int_distribution<std::int32_t> lineCount(1, 9);
    for (int round = 0; round < 300; ++round) {
        // Near the boundary of the Mandelbrot set c gives long, uneven orbits.
        const float cRe = round % 3 == 0 ? -0.8f + 0.02f * cPart(rng) : cPart(rng);
        const float cIm = round % 3 == 0 ? 0.156f + 0.02f * cPart(rng) : cPart(rng);
        const std::int32_t maxIter = round % 5 == 0 ? 1000 : 1 + static_cast<std::int32_t>(rng() % 200);
        std::vector<Line> lines(static_cast<std::size_t>(lineCount(rng)));
        for (Line& l : lines)
            l = Line{start(rng), extent(rng), start(rng) + 0.25f, width(rng)};
        checkBatch(path, cRe, cIm, maxIter, lines, rng);
        if (HasFatalFailure())
            return;
    }
}

TEST_P(EveryPath, BatchesWithThousandsOfLongLivedPoints)
{
    // A window around a set with a wide inside: from maxIter 512 on, about
    // 3300 points outlive their chunk's first 160 steps (more than a path
    // holds back at once), and 1900 to 2800 of those escape later, at steps
    // of their own. Below 512 the chunks run to the end.
    std::mt19937 rng(3);
    std::vector<Line> lines;
    for (int k = 0; k < 192; ++k)
        lines.push_back(Line{-1.6f, 3.2f, 1.2f - 0.0125f * static_cast<float>(k), 125});
    for (const std::int32_t maxIter : {300, 511, 512, 513, 1000})
        checkBatch(*GetParam(), -0.1f, 0.65f, maxIter, lines, rng);
}

TEST_P(EveryPath, HandlesNonFiniteAndHugeValues)
{
    // Infinite and NaN lanes never count as escaped after their first
    // passing; c far outside makes every lane escape at once.
    std::mt19937 rng(7);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [cRe, cIm] : std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {1e30f, -1e30f}, {nan, 0.0f}, {inf, 0.0f}})
        checkBatch(*GetParam(), cRe, cIm, 50,
                   {Line{-1e20f, 3e20f, 0.5f, 33}, Line{-2.0f, inf, 0.0f, 17}, Line{nan, 1.0f, 0.0f, 16},
                    Line{-2.0f, 4.0f, 1e19f, 5}},
                   rng);
}

TEST_P(EveryPath, EmptyBatchesAndNoIterationsWriteNothing)
{
    std::vector<std::uint32_t> buffer(32, 9);
    const EscapeSegment s = escapeSegment(2.0f, 1.0f, 16, 2.0f, buffer.data(), 16);
    GetParam()->run(EscapeBatch{0.0f, 0.0f, 0, &s, 1});
    GetParam()->run(EscapeBatch{0.0f, 0.0f, -1, &s, 1});
    GetParam()->run(EscapeBatch{0.0f, 0.0f, 10, &s, 0});
    EXPECT_EQ(buffer, std::vector<std::uint32_t>(32, 9));
}

std::vector<const EscapePath*> paths()
{
    const EscapePaths p = availableEscapePaths();
    return {p.path, p.path + p.count};
}

INSTANTIATE_TEST_SUITE_P(Available, EveryPath, testing::ValuesIn(paths()),
                         [](const auto& info) { return std::string(info.param->name); });

TEST(EscapePaths, PortableFirstAndTheChosenOneLast)
{
    const EscapePaths p = availableEscapePaths();
    ASSERT_GE(p.count, 1);
    EXPECT_EQ(p.path[0], &portableEscapePath());
    EXPECT_EQ(p.path[p.count - 1], &bestEscapePath());
}

}  // namespace
