// SPDX-License-Identifier: MIT
#include "BackwardStep.h"
#include "FourLaneTree.h"
#include "GLEngineFixture.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <random>
#include <limits>

namespace {

// 31 branch bits, alternately 1 and 0. A run of all ones would walk the
// burn-in onto a real fixed point, where the step degenerates.
constexpr long kMixed = 0x55555555;

struct Renderer {
    const char* name;
    bool useAltivec;
    bool referenceDrawing;
    std::size_t pointsPerFrame;
};

// The frame through juliaInvWithSize, as the view draws it: with the array
// renderers, and with the reference renderers that they are checked against.
class InverseFrameTest : public GLEngineTest, public ::testing::WithParamInterface<Renderer> {
protected:
    void SetUp() override
    {
        GLEngineTest::SetUp();
        julia.useAltivec = GetParam().useAltivec;
        julia.referenceDrawing = GetParam().referenceDrawing;
    }
    std::size_t n() const { return GetParam().pointsPerFrame; }
};

TEST_P(InverseFrameTest, DrawsOneTreeInTheFrameColour)
{
    const auto points = frame(100);
    ASSERT_EQ(points.size(), n());
    const Julia::Rgb color = julia.frameColor(100);
    EXPECT_GT(color.red + color.green + color.blue, 0.0f);
    for (const DrawnPoint& p : points) {
        ASSERT_EQ(p.r, color.red);
        ASSERT_EQ(p.g, color.green);
        ASSERT_EQ(p.b, color.blue);
        ASSERT_EQ(p.a, 1.0f);
    }
    EXPECT_EQ(julia.pt, 0u) << "no ring, nothing recorded";
}

// The points the engine hands out for a frame are the ones GL drew, in the
// order drawn.
TEST_P(InverseFrameTest, FramePointsAreTheDrawnPoints)
{
    const auto drawn = frame(7);
    const auto kept = julia.framePoints();
    ASSERT_EQ(kept.size(), drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i)
        ASSERT_TRUE(samePixel(drawn[i], kept[i].column, kept[i].row)) << i;
}

// The rest of the frame draws in immediate mode with the frame colour
// current, as the reference leaves it.
TEST_P(InverseFrameTest, LeavesTheFrameColourCurrentAndNoArrayEnabled)
{
    julia.initTrailsWithLength(2);
    julia.juliaInvWithSize(size(), 100);
    const Julia::Rgb color = julia.frameColor(100);
    GLfloat current[4];
    glGetFloatv(GL_CURRENT_COLOR, current);
    EXPECT_EQ(current[0], color.red);
    EXPECT_EQ(current[1], color.green);
    EXPECT_EQ(current[2], color.blue);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_P(InverseFrameTest, FrameZeroIsBlack)
{
    for (const DrawnPoint& p : frame(0))
        ASSERT_EQ(p.r + p.g + p.b, 0.0f);
}

// The erase pass paints the ring's oldest frame black, oldest slot first:
// with one frame of trail that is the never-written rest of the ring, then
// the previous frame's points in the order they were drawn.
TEST_P(InverseFrameTest, EraseRepaintsTheOldestFrameInOrder)
{
    julia.initTrailsWithLength(1);
    const auto first = frame(1);
    ASSERT_EQ(first.size(), 8192 + n());
    EXPECT_EQ(julia.pt, n());
    const auto second = frame(2);
    ASSERT_EQ(second.size(), 8192 + n());
    EXPECT_EQ(julia.pt, (2 * n()) % 8192);

    const std::size_t unwritten = 8192 - n();
    const auto said = julia.erasedPoints();
    ASSERT_EQ(said.size(), 8192u);
    for (std::size_t i = 0; i < 8192; ++i) {
        const DrawnPoint& erased = second[i];
        ASSERT_TRUE(samePixel(erased, said[i].column, said[i].row)) << i;
        ASSERT_EQ(erased.r + erased.g + erased.b, 0.0f) << i;
        if (i < unwritten) {
            ASSERT_TRUE(samePixel(erased, 0, 0)) << i;
        } else {
            const DrawnPoint& drawn = first[8192 + i - unwritten];
            ASSERT_EQ(erased.x, drawn.x) << i;
            ASSERT_EQ(erased.y, drawn.y) << i;
        }
    }
}

TEST_P(InverseFrameTest, NoRingNoErasedPoints)
{
    julia.initTrailsWithLength(1);
    frame(1);
    EXPECT_EQ(julia.erasedPoints().size(), 8192u);
    julia.freeTrails();
    frame(2);
    EXPECT_TRUE(julia.erasedPoints().empty());
}

// A burn-in that never finds an orbit draws no tree and records nothing;
// the erase pass, which comes first, still paints the oldest frame.
TEST_P(InverseFrameTest, NonFiniteParameterDrawsNothingAndEnds)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        julia.juliaAtPointWithReal(bad, 0.0f);
        EXPECT_TRUE(frame(5).empty()) << bad;
        EXPECT_TRUE(julia.framePoints().empty()) << bad;
    }
    julia.initTrailsWithLength(1);
    julia.pt = 5;
    EXPECT_EQ(frame(6).size(), 8192u);
    EXPECT_EQ(julia.pt, 5u);
    EXPECT_TRUE(julia.framePoints().empty());
}

INSTANTIATE_TEST_SUITE_P(Renderers, InverseFrameTest,
                         ::testing::Values(Renderer{"scalarArrays", false, false, 8191},
                                           Renderer{"fourLaneArrays", true, false, 8188},
                                           Renderer{"scalarReference", false, true, 8191},
                                           Renderer{"fourLaneReference", true, true, 8188}),
                         [](const auto& info) { return std::string(info.param.name); });

using ScalarFrameTest = GLEngineTest;

// Every frame draws its branch word first; a NaN costs two seed values; each
// branch word gives its bits up to its highest set one.
TEST_F(ScalarFrameTest, RandomCallsPerFrame)
{
    struct Case {
        float c;
        std::deque<long> script;
        long expectedCalls;
    };
    const long u = 1234567890;
    const Case cases[] = {
        {0.25f, {kMixed, kMixed, kMixed}, 3},                    // no reseed
        {0.25f, {kMixed, kMixed, 1, 0}, 5},                        // a word of 1, then a word of 0
        {0.0f, {kMixed, u, u + 1, kMixed, kMixed}, 5},           // origin is w = 0
        {-1.0f, {kMixed, u, u + 1, kMixed, kMixed}, 5},          // w = 1: s = 0
    };
    julia.useAltivec = false;
    for (const Case& c : cases) {
        julia.juliaAtPointWithReal(c.c, 0.0f);
        scripted_random::reset();
        scripted_random::script(c.script);
        // Near the positive real axis the step may overflow to a point
        // off the view: only the count of draws is exact here.
        EXPECT_FALSE(frame(1).empty());
        EXPECT_EQ(scripted_random::calls(), c.expectedCalls) << "c = " << c.c;
        EXPECT_EQ(scripted_random::pending(), 0u) << "c = " << c.c;
    }
}

// Branch word 11 = 1011b: negate, negate, keep, negate, then a new word.
TEST_F(ScalarFrameTest, BranchBitsComeLowestFirst)
{
    julia.useAltivec = false;
    julia.juliaAtPointWithReal(0.25f, 0.0f);
    scripted_random::script({11, 0, kMixed, kMixed});
    const auto points = frame(1);

    // 4 bits from 11, one 0 bit from the word 0, then all ones.
    const bool negate[] = {true, true, false, true, false};
    float x = 0, y = 0;
    for (int step = 0; step < kBurnInSteps; ++step) {
        const ScalarPoint p = scalarBackwardStep(x, y, 0.25f, 0.0f);
        const bool n = step < 5 ? negate[step] : ((kMixed >> ((step - 5) % 31)) & 1) != 0;
        x = n ? -p.x : p.x;
        y = n ? -p.y : p.y;
    }
    ASSERT_FALSE(points.empty());
    EXPECT_TRUE(samePixel(points[0], julia.columnOf(x, dx()), julia.rowOf(y, dy())));
}

// c = 0.25: the first step from the origin is 0 + 0.5i, exactly.
TEST_F(ScalarFrameTest, FirstStepFromTheOrigin)
{
    const ScalarPoint p = scalarBackwardStep(0.0f, 0.0f, 0.25f, 0.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.5f);
    EXPECT_TRUE(std::isnan(scalarBackwardStep(0.0f, 0.0f, 0.0f, 0.0f).x));
    EXPECT_TRUE(std::isnan(scalarBackwardStep(0.0f, 0.0f, -1.0f, 0.0f).x));
}

TEST_F(ScalarFrameTest, TreeIsPreOrderAndRecorded)
{
    julia.initTrailsWithLength(1);
    const float x = 0.3f, y = -0.2f;
    const ScalarPoint s = scalarBackwardStep(x, y, julia.c, julia.ci);
    const ScalarPoint sa = scalarBackwardStep(s.x, s.y, julia.c, julia.ci);
    const ScalarPoint sb = scalarBackwardStep(-s.x, -s.y, julia.c, julia.ci);
    const ScalarPoint expected[] = {{x, y},  {s.x, s.y},   {sa.x, sa.y}, {-sa.x, -sa.y},
                                    {-s.x, -s.y}, {sb.x, sb.y}, {-sb.x, -sb.y}};

    const auto points = batch([&] { julia.applyfWithZ(x, y, dx(), dy(), 2); });
    ASSERT_EQ(points.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const std::int32_t column = julia.columnOf(expected[i].x, dx());
        const std::int32_t row = julia.rowOf(expected[i].y, dy());
        EXPECT_TRUE(samePixel(points[i], column, row)) << i;
        EXPECT_EQ(julia.xptbuf[i], std::uint32_t(column)) << i;
        EXPECT_EQ(julia.yptbuf[i], std::uint32_t(row)) << i;
    }
    EXPECT_EQ(julia.pt, 7u);
    EXPECT_EQ(batch([&] { julia.applyfWithZ(x, y, dx(), dy(), 0); }).size(), 1u);
    EXPECT_EQ(julia.pt, 8u);
}

using FourLaneFrameTest = GLEngineTest;

TEST_F(FourLaneFrameTest, RandomCallsPerFrame)
{
    struct Case {
        float c, ci;
        std::deque<long> script;
        long expectedCalls;
    };
    const long u = 1234567890;
    const std::deque<long> seeds{u, u + 1, u + 2, u + 3, u + 4, u + 5, u + 6, u + 7};
    auto join = [](std::initializer_list<std::deque<long>> parts) {
        std::deque<long> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // u = 0 seeds -2: lane 2 starting at -2 - 2i is c itself, w = 0.
    const std::deque<long> laneAtC{u, u + 1, 0, u + 3, u + 4, u + 5, 0, u + 7};
    const Case cases[] = {
        {0.0f, 0.0f, join({{kMixed}, seeds, {kMixed, kMixed}}), 11},  // no forced reseed at c = 0
        {-2.0f, -2.0f, join({{kMixed}, laneAtC, seeds, {kMixed, kMixed}}), 19},
    };
    julia.useAltivec = true;
    for (const Case& c : cases) {
        julia.juliaAtPointWithReal(c.c, c.ci);
        scripted_random::reset();
        scripted_random::script(c.script);
        EXPECT_EQ(frame(1).size(), 8188u);
        EXPECT_EQ(scripted_random::calls(), c.expectedCalls) << "c = " << c.c;
        EXPECT_EQ(scripted_random::pending(), 0u) << "c = " << c.c;
    }
}

std::int32_t columnOfLane(const Julia& j, const Float4& z, int lane, float dx) { return j.columnOf(z[lane], dx); }

TEST_F(FourLaneFrameTest, NodeDrawsItsLanesInOrderThenBothSubtrees)
{
    julia.initTrailsWithLength(1);
    const Float4 z = FillVectorFloat(-1.0f, -0.5f, 0.5f, 1.0f);
    const Float4 zi = FillVectorFloat(0.25f, -0.25f, 0.75f, -0.75f);
    const FourLaneStep s = portableFourLanePath().step(julia.c, julia.ci, z, zi);
    Float4 negZ, negZi;
    for (int lane = 0; lane < 4; ++lane) {
        negZ[lane] = 0.0f - s.z[lane];
        negZi[lane] = 0.0f - s.zi[lane];
    }
    const Float4* levels[][2] = {{&z, &zi}, {&s.z, &s.zi}, {&negZ, &negZi}};

    const auto points = batch([&] { julia.applyvfrWithZ(z, zi, dx(), dy(), 1); });
    ASSERT_EQ(points.size(), 12u);
    for (int node = 0; node < 3; ++node) {
        for (int lane = 0; lane < 4; ++lane) {
            const std::int32_t column = columnOfLane(julia, *levels[node][0], lane, dx());
            const std::int32_t row = julia.rowOf((*levels[node][1])[lane], dy());
            EXPECT_TRUE(samePixel(points[4 * node + lane], column, row)) << node << "/" << lane;
            EXPECT_EQ(julia.xptbuf[4 * node + lane], std::uint32_t(column));
        }
    }
    EXPECT_EQ(batch([&] { julia.applyvfrWithZ(z, zi, dx(), dy(), 0); }).size(), 4u);
    EXPECT_EQ(julia.pt, 16u);
}

// A lane that lands on c has w = 0: its subtree is NaN, drawn off the view
// and recorded as INT32_MIN, while the other lanes go on.
TEST_F(FourLaneFrameTest, NaNLaneLeavesTheOthersAlone)
{
    julia.initTrailsWithLength(1);
    const Float4 z = FillVectorFloat(0.1f, julia.c, 0.2f, 0.3f);
    const Float4 zi = FillVectorFloat(0.1f, julia.ci, -0.2f, 0.4f);
    const auto points = batch([&] { julia.applyvfrWithZ(z, zi, dx(), dy(), 1); });
    EXPECT_EQ(points.size(), 10u);
    for (int child : {4, 8}) {
        EXPECT_EQ(julia.xptbuf[child + 1], 0x80000000u);
        EXPECT_EQ(julia.yptbuf[child + 1], 0x80000000u);
        for (int lane : {0, 2, 3})
            EXPECT_NE(julia.xptbuf[child + lane], 0x80000000u);
    }
}

// Each wide path is the portable definition, bit for bit.
TEST(FourLanePaths, EveryPathStepsLikeThePortableOne)
{
    std::mt19937 gen(2024);
    std::uniform_real_distribution<float> coord(-2.5f, 2.5f);
    const FourLanePaths paths = availableFourLanePaths();
    const FourLanePath& portable = portableFourLanePath();
    for (int p = 0; p < paths.count; ++p) {
        const FourLanePath& path = *paths.all[p];
        int mismatches = 0;
        for (int i = 0; i < 50000; ++i) {
            Float4 z, zi;
            for (int lane = 0; lane < 4; ++lane) {
                z[lane] = coord(gen);
                zi[lane] = coord(gen);
            }
            const float c = coord(gen), ci = coord(gen);
            const FourLaneStep a = portable.step(c, ci, z, zi);
            const FourLaneStep b = path.step(c, ci, z, zi);
            mismatches += std::memcmp(&a, &b, sizeof a) != 0;
        }
        EXPECT_EQ(mismatches, 0) << path.name;
    }
}

// The four-lane step is a square root of z - c with non-negative imaginary
// part, to about single precision.
TEST(FourLanePaths, StepIsTheUpperSquareRoot)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> coord(-2.0f, 2.0f);
    for (int i = 0; i < 10000; ++i) {
        const Float4 z = FillVectorFloat(coord(gen), coord(gen), coord(gen), coord(gen));
        const Float4 zi = FillVectorFloat(coord(gen), coord(gen), coord(gen), coord(gen));
        const float c = coord(gen), ci = coord(gen);
        const FourLaneStep s = bestFourLanePath().step(c, ci, z, zi);
        for (int lane = 0; lane < 4; ++lane) {
            const double x = s.z[lane], y = s.zi[lane];
            const double wr = double{z[lane]} - c, wi = double{zi[lane]} - ci;
            const double scale = std::hypot(wr, wi);
            // Close to the positive real axis m - a cancels and s is coarse.
            if (scale < 1e-3 || (wr > 0 && std::fabs(wi) < 0.1 * scale))
                continue;
            ASSERT_GE(y, 0.0);
            ASSERT_NEAR(x * x - y * y, wr, 1e-4 * (1 + scale)) << i;
            ASSERT_NEAR(2 * x * y, wi, 1e-4 * (1 + scale)) << i;
        }
    }
}

}  // namespace
