// SPDX-License-Identifier: MIT
#include "CpuFeatures.h"
#include "Julia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A fresh engine covers the square from -2 to 2 with 64 iterations. Its vector flag follows
// IsAltiVecAvailable(), and toggleLightBlur() switches antiAlias on from false.
TEST(EngineState, InitSetsTheFullWindowAndNoRing)
{
    Julia julia;
    EXPECT_EQ(julia.xUL, -2.0f);
    EXPECT_EQ(julia.yUL, 2.0f);
    EXPECT_EQ(julia.xW, 4.0f);
    EXPECT_EQ(julia.yW, 4.0f);
    EXPECT_EQ(julia.maxIter, 64u);
    EXPECT_FALSE(julia.antiAlias);
    EXPECT_EQ(julia.useAltivec, IsAltiVecAvailable() == 1);
    EXPECT_EQ(julia.trailLength, 0u);
    EXPECT_FALSE(julia.xptbuf);
    EXPECT_FALSE(julia.yptbuf);
    julia.toggleLightBlur();
    EXPECT_TRUE(julia.antiAlias);
}

// A ring holds 8192 slots per unit of length: 1 gives 8192 and 20 gives 163840. pt starts at 77 to
// show that every call resets it to 0, and a refused length also leaves trailLength at 0 with no
// buffers. The end slots are read back as zero.
TEST(EngineState, RingSizesAndImpossibleLengths)
{
    struct Case {
        std::uint32_t length;
        std::uint32_t expectedSlots;  // 0: no ring
    };
    const Case cases[] = {
        {0, 0},
        {1, 8192},
        {20, 163840},
        {524288, 0},      // 2^32 slots: the index would wrap
        {4294967295u, 0}, // a stored -1
    };
    for (const Case& c : cases) {
        Julia julia;
        julia.pt = 77;
        julia.initTrailsWithLength(c.length);
        EXPECT_EQ(julia.ptbufMax, c.expectedSlots) << c.length;
        EXPECT_EQ(julia.trailLength, c.expectedSlots ? c.length : 0u) << c.length;
        EXPECT_EQ(bool(julia.xptbuf), c.expectedSlots != 0) << c.length;
        EXPECT_EQ(bool(julia.yptbuf), c.expectedSlots != 0) << c.length;
        EXPECT_EQ(julia.pt, 0u) << c.length;
        if (c.expectedSlots) {
            EXPECT_EQ(julia.xptbuf[c.expectedSlots - 1], 0u);
            EXPECT_EQ(julia.yptbuf[0], 0u);
        }
    }
}

// A second freeTrails() on an already empty ring must leave the same empty state.
TEST(EngineState, FreeTrailsTwiceIsHarmless)
{
    Julia julia;
    julia.initTrailsWithLength(2);
    julia.freeTrails();
    julia.freeTrails();
    EXPECT_EQ(julia.ptbufMax, 0u);
    EXPECT_EQ(julia.trailLength, 0u);
    EXPECT_FALSE(julia.xptbuf);
}

// With pt on the last slot, the first point lands in slot 8191, the second wraps to slot 0, and pt
// ends at 1.
TEST(EngineState, RecordingWrapsAroundTheRing)
{
    Julia julia;
    julia.initTrailsWithLength(1);
    julia.pt = julia.ptbufMax - 1;
    julia.recordPoint(3, 4);
    julia.recordPoint(5, 6);
    EXPECT_EQ(julia.xptbuf[8191], 3u);
    EXPECT_EQ(julia.yptbuf[8191], 4u);
    EXPECT_EQ(julia.xptbuf[0], 5u);
    EXPECT_EQ(julia.pt, 1u);
}

// 512 x 256 pixels over the square from -2 to 2: a column is 1/128, a row 1/64.
TEST(EngineState, PixelMappingTruncatesTowardZero)
{
    // With dx = 1/128, x = 0.5 maps to (0.5 + 2) * 128 = 320. x = -2.005 gives -0.64, which
    // truncates to 0, while -2.01 gives -1.28, which becomes -1. NaN, infinities and values beyond
    // the int range map to INT32_MIN.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x, y;
        std::int32_t column, row;
    };
    const Case cases[] = {
        {-2.0f, 2.0f, 0, 0},         {0.0f, 0.0f, 256, 128},          {2.0f, -2.0f, 512, 256},
        {-2.005f, 2.01f, 0, 0},      // just outside: truncation toward zero keeps 0
        {-2.01f, 2.02f, -1, -1},     {0.5f, 1.5f, 320, 32},           {1.999f, -1.999f, 511, 255},
        {nan, nan, INT32_MIN, INT32_MIN}, {inf, -inf, INT32_MIN, INT32_MIN}, {-inf, inf, INT32_MIN, INT32_MIN},
        {1e30f, -1e30f, INT32_MIN, INT32_MIN},
    };
    Julia julia;
    const float dx = julia.xW / 512.0f;
    const float dy = julia.yW / 256.0f;
    for (const Case& c : cases) {
        EXPECT_EQ(julia.columnOf(c.x, dx), c.column) << c.x;
        EXPECT_EQ(julia.rowOf(c.y, dy), c.row) << c.y;
    }
}

// These are stub queries. vectorUnitFromQuery() yields 1 only when a query returns 0 and reports a
// nonzero answer.
int failingQuery(int* answer)
{
    *answer = 1;
    return -1;
}
int answersZero(int* answer)
{
    *answer = 0;
    return 0;
}
int answersOne(int* answer)
{
    *answer = 1;
    return 0;
}
int answersSeven(int* answer)
{
    *answer = 7;
    return 0;
}

TEST(VectorProbe, FailedQueryOrZeroMeansNone)
{
    struct Case {
        int (*query)(int*);
        int expected;
    };
    const Case cases[] = {{failingQuery, 0}, {answersZero, 0}, {answersOne, 1}, {answersSeven, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(vectorUnitFromQuery(c.query), c.expected);
}

TEST(VectorProbe, AnswersWhatTheCpuHas)
{
    EXPECT_EQ(IsAltiVecAvailable(), cpu::hasAvx2Fma() || cpu::hasNeon() ? 1 : 0);
}

}  // namespace
