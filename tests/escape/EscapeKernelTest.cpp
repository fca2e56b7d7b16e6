// SPDX-License-Identifier: MIT
#include "EscapeKernels.h"
#include "FourLaneReference.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

struct PointCase {
    const char* name;
    float cRe, cIm, x, y;
    std::int32_t maxIter;
    std::uint32_t count;
};

// Counts that all three kernels agree on.
const PointCase kPointCases[] = {
    {"escapes at the first iteration", 0.0f, 0.0f, 1.5f, 0.0f, 64, 0},
    {"escapes at the second iteration", 0.0f, 0.0f, 1.2f, 0.0f, 64, 1},
    {"origin stays bounded", 0.0f, 0.0f, 0.0f, 0.0f, 64, 0},
    {"|z|^2 == 4 has not escaped", 2.0f, 0.0f, 0.0f, 0.0f, 64, 1},
    // z1 = c, whose |c|^2 is 4.00000048 when y^2 + x^2 is fused and exactly
    // 4 when y^2 is rounded first.
    {"fused magnitude just past 4", 1.0f, 1.7320509f, 0.0f, 0.0f, 64, 0},
    {"limit reached before the escape", 2.0f, 0.0f, 0.0f, 0.0f, 1, 0},
    {"c = 0.3 escapes after a while", 0.3f, 0.0f, 0.0f, 0.0f, 64, 11},
    {"far outside looks like inside", 0.1f, 0.1f, -2.0f, 2.0f, 64, 0},
    {"maxIter 0", 0.0f, 0.0f, 1.5f, 0.0f, 0, 0},
    {"maxIter negative", 0.0f, 0.0f, 1.5f, 0.0f, -3, 0},
};

class PointCases : public testing::TestWithParam<PointCase> {};

TEST_P(PointCases, JuliaPixel)
{
    const PointCase& p = GetParam();
    EXPECT_EQ(juliaPixel(p.cRe, p.cIm, p.x, p.y, p.maxIter), static_cast<std::int32_t>(p.count));
}

TEST_P(PointCases, CornerKernelInEveryCorner)
{
    const PointCase& p = GetParam();
    // The point in each corner in turn, the rectangle around it.
    for (int corner = 0; corner < 4; ++corner) {
        const float dx = 0.5f;
        const float dy = 0.25f;
        const float x0 = corner >= 2 ? p.x - dx : p.x;
        const float y0 = corner % 2 == 1 ? p.y + dy : p.y;
        std::array<std::uint32_t, 4> buffer{7, 7, 7, 7};
        juliaCornersvfWithBuffer(buffer.data(), p.cRe, p.cIm, x0, y0, dx, dy, p.maxIter);
        EXPECT_EQ(buffer[corner], p.count) << "corner " << corner;
    }
}

TEST_P(PointCases, ScanLineKernelInEveryLane)
{
    const PointCase& p = GetParam();
    // All 16 points of one chunk at the same place: every lane gets the count.
    std::vector<std::uint32_t> buffer(16, 0);
    juliaScanLinev4fWithBuffer(p.cRe, p.cIm, buffer.data(), 16, p.x, 0.0f, p.y, p.maxIter);
    EXPECT_EQ(buffer, std::vector<std::uint32_t>(16, p.count));
}

INSTANTIATE_TEST_SUITE_P(Kernels, PointCases, testing::ValuesIn(kPointCases),
                         [](const auto& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return s;
                         });

// Orbits that stay near the set long enough for the two groupings of the
// step, (x^2 - y^2) + c_re with (2x) y + c_im in one point and x^2 + (c_re -
// y^2) with xy + (xy + c_im) in four lanes, to give different counts; a
// rounding step dropped from either shows as well.
struct GroupingCase {
    float x, y;
    std::int32_t scalar, fourLane;  // maxIter 200
};

TEST(Kernels, ScalarAndFourLaneGroupTheStepDifferently)
{
    const float cRe = -0.8f, cIm = 0.156f;
    const GroupingCase cases[] = {
        {0.235774398f, -0.397279024f, 169, 168},
        {0.0453602076f, -0.727309763f, 100, 135},
        {-0.592749834f, -0.190024197f, 91, 90},
        {0.878112435f, 0.273080587f, 164, 158},
    };
    for (const GroupingCase& c : cases) {
        EXPECT_EQ(juliaPixel(cRe, cIm, c.x, c.y, 200), c.scalar) << c.x << " " << c.y;
        std::array<std::uint32_t, 4> corners{};
        juliaCornersvfWithBuffer(corners.data(), cRe, cIm, c.x, c.y, 0.0f, 0.0f, 200);
        const std::uint32_t n = static_cast<std::uint32_t>(c.fourLane);
        EXPECT_EQ(corners, (std::array<std::uint32_t, 4>{n, n, n, n})) << c.x << " " << c.y;
        std::vector<std::uint32_t> line(16, 0);
        juliaScanLinev4fWithBuffer(cRe, cIm, line.data(), 16, c.x, 0.0f, c.y, 200);
        EXPECT_EQ(line, std::vector<std::uint32_t>(16, n)) << c.x << " " << c.y;
    }
}

TEST(CornerKernel, SlotsAreUpperLeftLowerLeftUpperRightLowerRight)
{
    // Four corners with four different counts, so that any two slots
    // exchanged would show.
    const float cRe = -0.8f, cIm = 0.156f;
    const float x0 = -0.9f, y0 = 0.8f, dx = 0.3f, dy = 0.3f;
    std::array<std::uint32_t, 4> buffer{9, 9, 9, 9};
    juliaCornersvfWithBuffer(buffer.data(), cRe, cIm, x0, y0, dx, dy, 100);
    const std::array<std::pair<float, float>, 4> corners{{{x0, y0}, {x0, y0 - dy}, {x0 + dx, y0}, {x0 + dx, y0 - dy}}};
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ(buffer[l], reference::laneCount(cRe, cIm, corners[l].first, corners[l].second, 100).value_or(0))
            << "slot " << l;
    EXPECT_EQ(buffer, (std::array<std::uint32_t, 4>{1, 3, 2, 4}));
}

TEST(CornerKernel, ClearsItsSlotsEvenWithoutIterating)
{
    std::array<std::uint32_t, 5> buffer{5, 5, 5, 5, 5};
    juliaCornersvfWithBuffer(buffer.data(), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0);
    EXPECT_EQ(buffer, (std::array<std::uint32_t, 5>{0, 0, 0, 0, 5}));
}

TEST(ScanLineKernel, BoundedSlotsKeepTheirValue)
{
    // The row through the origin for c = 0: |x| < 1 stays bounded.
    std::vector<std::uint32_t> buffer(32, 12345);
    juliaScanLinev4fWithBuffer(0.0f, 0.0f, buffer.data(), 32, -2.0f, 4.0f, 0.0f, 50);
    EXPECT_EQ(buffer, reference::scanLine(0.0f, 0.0f, std::vector<std::uint32_t>(32, 12345), 32, -2.0f, 4.0f,
                                          0.0f, 50));
    EXPECT_EQ(buffer[16], 12345u);  // the origin
    EXPECT_EQ(buffer[0], 0u);       // -2: z1 = 4 escapes at once
}

TEST(ScanLineKernel, NothingForEmptyWidthsOrNoIterations)
{
    for (const std::int32_t width : {0, -1, -16}) {
        std::vector<std::uint32_t> buffer(16, 3);
        juliaScanLinev4fWithBuffer(0.0f, 0.0f, buffer.data(), width, 1.5f, 1.0f, 0.0f, 64);
        EXPECT_EQ(buffer, std::vector<std::uint32_t>(16, 3)) << "width " << width;
    }
    std::vector<std::uint32_t> buffer(16, 3);
    juliaScanLinev4fWithBuffer(0.0f, 0.0f, buffer.data(), 16, 1.5f, 1.0f, 0.0f, 0);
    EXPECT_EQ(buffer, std::vector<std::uint32_t>(16, 3));
}

TEST(ScanLineKernel, ChunkThatEscapesAtOnce)
{
    std::vector<std::uint32_t> buffer(16, 8);
    juliaScanLinev4fWithBuffer(0.0f, 0.0f, buffer.data(), 16, 3.0f, 16.0f, 0.0f, 1000);
    EXPECT_EQ(buffer, std::vector<std::uint32_t>(16, 0));
}

TEST(ScanLineKernel, WidthsOfOneChunkAndOfAPartialOne)
{
    const float cRe = -0.8f, cIm = 0.156f;
    for (const std::int32_t width : {16, 20}) {
        // Past the width the slots must stay as they were: the last chunk is
        // computed whole, but only its first width % 16 points are stored.
        std::vector<std::uint32_t> buffer(40, 0xDEADBEEF);
        std::fill_n(buffer.begin(), width, 0u);
        juliaScanLinev4fWithBuffer(cRe, cIm, buffer.data(), width, -1.5f, 3.0f, 0.1f, 200);
        std::vector<std::uint32_t> want(40, 0xDEADBEEF);
        std::fill_n(want.begin(), width, 0u);
        EXPECT_EQ(buffer, reference::scanLine(cRe, cIm, want, width, -1.5f, 3.0f, 0.1f, 200)) << "width " << width;
    }
}

}  // namespace
