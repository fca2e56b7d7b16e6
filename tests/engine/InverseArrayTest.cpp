// SPDX-License-Identifier: MIT
#include "BackwardStep.h"
#include "FourLaneTree.h"
#include "GLEngineFixture.h"
#include "InverseTree.h"

#include <GL/gl.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The same bits, or NaN in both: a NaN point is drawn at INT32_MIN whatever
// its payload, and the definitions say nothing of payloads.
bool sameValue(float a, float b)
{
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (a != a && b != b);
}

std::vector<const InverseTreePath*> treePaths()
{
    const InverseTreePaths paths = availableInverseTreePaths();
    return std::vector<const InverseTreePath*>(paths.all, paths.all + paths.count);
}

// Next-level arrays as a path fills them: steps, then their negations.
struct Level {
    std::vector<float> x, y;
    explicit Level(std::size_t n) : x(2 * n), y(2 * n) {}
};

// What the depth-first definitions compute for the point (x[i], y[i]) and
// its negation.
struct Expected {
    float x, y, negX, negY;
};

std::vector<Expected> scalarDefinition(float c, float ci, const std::vector<float>& x, const std::vector<float>& y)
{
    std::vector<Expected> out;
    out.reserve(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const ScalarPoint s = scalarBackwardStep(x[i], y[i], c, ci);
        out.push_back(Expected{s.x, s.y, -s.x, -s.y});
    }
    return out;
}

// The reference four-lane step takes four points at a time; n is a multiple
// of 4 here.
std::vector<Expected> fourLaneDefinition(float c, float ci, const std::vector<float>& x, const std::vector<float>& y)
{
    std::vector<Expected> out;
    out.reserve(x.size());
    for (std::size_t i = 0; i < x.size(); i += 4) {
        const Float4 z = FillVectorFloat(x[i], x[i + 1], x[i + 2], x[i + 3]);
        const Float4 zi = FillVectorFloat(y[i], y[i + 1], y[i + 2], y[i + 3]);
        const FourLaneStep s = portableFourLanePath().step(c, ci, z, zi);
        for (int lane = 0; lane < 4; ++lane)
            out.push_back(Expected{s.z[lane], s.zi[lane], 0.0f - s.z[lane], 0.0f - s.zi[lane]});
    }
    return out;
}

// Mismatches of a path's next level against the definition, reported by
// the first one's index.
int mismatches(const std::vector<Expected>& expected, const Level& next, std::size_t* first)
{
    const std::size_t n = expected.size();
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Expected& e = expected[i];
        if (sameValue(next.x[i], e.x) && sameValue(next.y[i], e.y) && sameValue(next.x[n + i], e.negX) &&
            sameValue(next.y[n + i], e.negY))
            continue;
        if (count++ == 0)
            *first = i;
    }
    return count;
}

// Points of every kind a level can hold: mostly plane points, some anywhere
// in the float range (NaN, infinities and subnormals among them), some at
// c itself or on the real axis through it, where the steps meet 0/0 and
// the m - a cancellation.
class PointSource {
public:
    explicit PointSource(unsigned seed) : gen_(seed) {}

    float plane() { return std::uniform_real_distribution<float>(-3.0f, 3.0f)(gen_); }
    void fill(float c, float ci, std::vector<float>& x, std::vector<float>& y)
    {
        for (std::size_t i = 0; i < x.size(); ++i) {
            switch (std::uniform_int_distribution<int>(0, 9)(gen_)) {
            case 0:
                x[i] = std::bit_cast<float>(static_cast<std::uint32_t>(gen_()));
                y[i] = std::bit_cast<float>(static_cast<std::uint32_t>(gen_()));
                break;
            case 1:
                x[i] = c;
                y[i] = ci;
                break;
            case 2:
                x[i] = plane();
                y[i] = ci;
                break;
            default:
                x[i] = plane();
                y[i] = plane();
                break;
            }
        }
    }

private:
    std::mt19937 gen_;
};

// Each path's levels are the definitions' steps, bit for bit, on many
// random points; 1004 points leave a rest narrower than a wide vector.
TEST(InverseTreePaths, EveryLevelIsTheDefinitionsSteps)
{
    constexpr std::size_t n = 1004;
    struct Definition {
        const char* name;
        InverseTreePath::Level InverseTreePath::*level;
        std::vector<Expected> (*expected)(float, float, const std::vector<float>&, const std::vector<float>&);
    };
    const Definition definitions[] = {{"scalar", &InverseTreePath::scalarLevel, scalarDefinition},
                                      {"four-lane", &InverseTreePath::fourLaneLevel, fourLaneDefinition}};
    for (const InverseTreePath* path : treePaths()) {
        for (const Definition& definition : definitions) {
            PointSource source(11);
            std::vector<float> x(n), y(n);
            Level next(n);
            int wrong = 0;
            std::string firstWrong;
            for (int batch = 0; batch < 300; ++batch) {
                const float c = source.plane() / 2, ci = source.plane() / 2;
                source.fill(c, ci, x, y);
                (path->*definition.level)(c, ci, x.data(), y.data(), n, next.x.data(), next.y.data());
                std::size_t first = 0;
                const int bad = mismatches(definition.expected(c, ci, x, y), next, &first);
                if (bad != 0 && wrong == 0)
                    firstWrong = "(" + std::to_string(x[first]) + ", " + std::to_string(y[first]) +
                                 ") for c = " + std::to_string(c) + " + " + std::to_string(ci) + "i";
                wrong += bad;
            }
            EXPECT_EQ(wrong, 0) << path->name << ", " << definition.name << ": first at " << firstWrong;
        }
    }
}

// The scalar definition takes each root of a float in double precision and
// rounds it to float; the paths take the float root. The two are the same
// for every float: a root's bits depend only on its argument's significand
// and on whether its exponent is even (four times the argument, twice the
// root), so the arguments from 1 to 4 stand for every normal float, and the
// subnormals are taken one by one.
TEST(ScalarRoot, TheDoubleRootRoundedIsTheFloatRoot)
{
    const std::uint32_t ranges[][2] = {
        {std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(4.0f)},
        {0, std::bit_cast<std::uint32_t>(std::numeric_limits<float>::min())},  // the subnormals
    };
    std::uint32_t wrong = 0;
    for (const auto& range : ranges) {
        for (std::uint32_t bits = range[0]; bits < range[1]; ++bits) {
            const float v = std::bit_cast<float>(bits);
            wrong += static_cast<float>(std::sqrt(static_cast<double>(v))) != std::sqrt(v);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

// And each path's root is that root: at c = 0 the step from (-v, 0) roots
// m = sqrt(v * v) = v and then takes s = sqrt(v), the root under test, as
// its imaginary part; v runs over every significand of both exponent
// parities and every 61st subnormal (each subnormal operand costs the CPU a
// slow assist).
TEST(InverseTreePaths, TakeTheDefinitionsRoots)
{
    struct Sweep {
        std::uint32_t from, to, stride;
    };
    const Sweep sweeps[] = {
        {std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(4.0f), 1},
        {1, std::bit_cast<std::uint32_t>(std::numeric_limits<float>::min()), 61},
    };
    constexpr std::size_t kBatch = 1 << 14;
    const std::vector<const InverseTreePath*> paths = treePaths();
    std::vector<int> wrong(paths.size(), 0);
    std::vector<float> x, y(kBatch, 0.0f);
    Level next(kBatch);
    for (const Sweep& sweep : sweeps) {
        for (std::uint64_t bits = sweep.from; bits < sweep.to;) {
            x.clear();
            for (; bits < sweep.to && x.size() < kBatch; bits += sweep.stride)
                x.push_back(-std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
            y.resize(x.size());
            const std::vector<Expected> expected = scalarDefinition(0.0f, 0.0f, x, y);
            for (std::size_t p = 0; p < paths.size(); ++p) {
                paths[p]->scalarLevel(0.0f, 0.0f, x.data(), y.data(), static_cast<std::uint32_t>(x.size()),
                                      next.x.data(), next.y.data());
                for (std::size_t i = 0; i < x.size(); ++i)
                    wrong[p] += !sameValue(next.y[i], expected[i].y) || !sameValue(next.x[i], expected[i].x);
            }
        }
    }
    for (std::size_t p = 0; p < paths.size(); ++p)
        EXPECT_EQ(wrong[p], 0) << paths[p]->name;
}

// 512 x 256 pixels over the square from -2 to 2: a column is 1/128, a row
// 1/64. Anything that is no pixel comes out as INT32_MIN, as in the scalar
// mapping. 4011 points leave a rest narrower than a vector on every path.
TEST(InverseTreePaths, PixelsAreTheScalarMapping)
{
    struct Case {
        float x, y;
        std::int32_t column, row;
    };
    const Case cases[] = {
        {-2.0f, 2.0f, 0, 0},         {0.0f, 0.0f, 256, 128},        {1.999f, -1.999f, 511, 255},
        {-2.005f, 2.01f, 0, 0},      {-2.01f, 2.02f, -1, -1},       {nan, 0.0f, INT32_MIN, 128},
        {0.0f, -nan, 256, INT32_MIN}, {inf, -inf, INT32_MIN, INT32_MIN}, {-inf, inf, INT32_MIN, INT32_MIN},
        {1e30f, -1e30f, INT32_MIN, INT32_MIN}, {-1.7e7f, 3.4e7f, INT32_MIN, INT32_MIN}, {-1.6e7f, 3.3e7f, -2047999744, -2111999872},
    };
    const PixelWindow window{-2.0f, 2.0f, 4.0f / 512, 4.0f / 256};
    Julia julia;
    std::mt19937 gen(5);
    std::vector<float> x, y;
    for (const Case& c : cases) {
        x.push_back(c.x);
        y.push_back(c.y);
    }
    for (int i = 0; i < 4000; ++i) {
        const bool anyFloat = i % 4 == 0;
        x.push_back(anyFloat ? std::bit_cast<float>(static_cast<std::uint32_t>(gen()))
                             : std::uniform_real_distribution<float>(-3.0f, 3.0f)(gen));
        y.push_back(anyFloat ? std::bit_cast<float>(static_cast<std::uint32_t>(gen()))
                             : std::uniform_real_distribution<float>(-3.0f, 3.0f)(gen));
    }
    for (const InverseTreePath* path : treePaths()) {
        std::vector<std::int32_t> column(x.size()), row(x.size());
        path->pixels(x.data(), y.data(), static_cast<std::uint32_t>(x.size()), window, column.data(), row.data());
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(column[i], cases[i].column) << path->name << ": " << cases[i].x;
            EXPECT_EQ(row[i], cases[i].row) << path->name << ": " << cases[i].y;
        }
        int wrong = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            wrong += column[i] != julia.columnOf(x[i], window.dx) || row[i] != julia.rowOf(y[i], window.dy);
        EXPECT_EQ(wrong, 0) << path->name;
    }
}

// The drawing order of a whole tree: each node before its subtrees, the
// step's subtree before the negation's, a four-lane node's lanes in lane
// order. Checked against the definitions walked depth first here.
TEST(InverseTreePaths, TreesComeInTheDepthFirstOrder)
{
    const float c = -0.4f, ci = 0.6f;
    const PixelWindow window{-2.0f, 2.0f, 4.0f / 512, 4.0f / 256};
    Julia julia;
    std::vector<PixelPoint> expected;
    auto pixel = [&](float x, float y) { return PixelPoint{julia.columnOf(x, window.dx), julia.rowOf(y, window.dy)}; };
    auto scalarWalk = [&](auto& self, float x, float y, std::uint32_t depth) -> void {
        expected.push_back(pixel(x, y));
        const ScalarPoint s = scalarBackwardStep(x, y, c, ci);
        if (depth != 0) {
            self(self, s.x, s.y, depth - 1);
            self(self, -s.x, -s.y, depth - 1);
        }
    };
    auto fourLaneWalk = [&](auto& self, Float4 z, Float4 zi, std::uint32_t depth) -> void {
        for (int lane = 0; lane < 4; ++lane)
            expected.push_back(pixel(z[lane], zi[lane]));
        const FourLaneStep s = portableFourLanePath().step(c, ci, z, zi);
        if (depth != 0) {
            self(self, s.z, s.zi, depth - 1);
            Float4 negZ, negZi;
            for (int lane = 0; lane < 4; ++lane) {
                negZ[lane] = 0.0f - s.z[lane];
                negZi[lane] = 0.0f - s.zi[lane];
            }
            self(self, negZ, negZi, depth - 1);
        }
    };
    const Float4 z = FillVectorFloat(0.3f, -0.7f, 0.1f, 1.1f);
    const Float4 zi = FillVectorFloat(0.2f, 0.5f, -0.9f, 0.05f);
    scalarWalk(scalarWalk, 0.3f, 0.2f, InverseTree::kScalarDepth);
    const std::vector<PixelPoint> scalarExpected = std::move(expected);
    expected.clear();
    fourLaneWalk(fourLaneWalk, z, zi, InverseTree::kFourLaneDepth);
    const std::vector<PixelPoint> fourLaneExpected = std::move(expected);
    ASSERT_EQ(scalarExpected.size(), InverseTree::kScalarPoints);
    ASSERT_EQ(fourLaneExpected.size(), InverseTree::kFourLanePoints);

    auto same = [](const std::vector<PixelPoint>& a, const std::vector<PixelPoint>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PixelPoint)) == 0;
    };
    InverseTree tree;
    for (const InverseTreePath* path : treePaths()) {
        std::vector<PixelPoint> points(InverseTree::kScalarPoints);
        tree.scalarPoints(0.3f, 0.2f, c, ci, window, *path, points.data());
        EXPECT_TRUE(same(points, scalarExpected)) << path->name;
        points.resize(InverseTree::kFourLanePoints);
        tree.fourLanePoints(z, zi, c, ci, window, *path, points.data());
        EXPECT_TRUE(same(points, fourLaneExpected)) << path->name;
    }
}

// Whole frames: the array renderers draw, record and erase exactly what the
// reference renderers do, frame after frame, on every path, for many
// parameters and random() sequences; random() is drawn as often. Every
// tenth frame is also compared as GL drew it (feedback mode): position,
// colour and order.
class ArrayFrameTest : public GLEngineTest {
protected:
    void SetUp() override
    {
        GLEngineTest::SetUp();
        scripted_random::reset();
        auto colorizer = std::make_unique<Colorizer>();
        colorizer->initRandomColors();
        reference.setColorizer(std::move(colorizer));
        reference.referenceDrawing = true;
        scripted_random::reset();
    }

    // The frame's points, the erased ones and the ring, as the reference
    // left them.
    testing::AssertionResult sameEngineData() const
    {
        auto same = [](std::span<const PixelPoint> a, std::span<const PixelPoint> b) {
            return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(PixelPoint)) == 0;
        };
        if (!same(julia.framePoints(), reference.framePoints()))
            return testing::AssertionFailure() << "frame points";
        if (!same(julia.erasedPoints(), reference.erasedPoints()))
            return testing::AssertionFailure() << "erased points";
        if (julia.pt != reference.pt || julia.ptbufMax != reference.ptbufMax ||
            std::memcmp(julia.xptbuf.get(), reference.xptbuf.get(), 4 * julia.ptbufMax) != 0 ||
            std::memcmp(julia.yptbuf.get(), reference.yptbuf.get(), 4 * julia.ptbufMax) != 0)
            return testing::AssertionFailure() << "the ring";
        return testing::AssertionSuccess();
    }

    Julia reference;
};

TEST_F(ArrayFrameTest, ArrayFramesAreTheReferenceFrames)
{
    struct Parameter {
        float c, ci;
    };
    // The origin's first step is 0/0 (c = 0) or has s = 0 (c = -1): the scalar
    // burn-in reseeds. A NaN c fails every burn-in: nothing is drawn.
    const Parameter fixed[] = {{0.0f, 0.0f}, {-1.0f, 0.0f}, {0.25f, 0.0f}, {nan, 0.0f}, {-2.0f, -2.0f}};
    constexpr int kFrames = 40;
    std::mt19937 gen(99);
    auto disc = [&] { return std::uniform_real_distribution<float>(-1.3f, 1.3f)(gen); };
    for (const InverseTreePath* path : treePaths()) {
        for (const bool fourLane : {false, true}) {
            SCOPED_TRACE(std::string(path->name) + (fourLane ? ", four-lane" : ", scalar"));
            julia.initTrailsWithLength(3);
            reference.initTrailsWithLength(3);
            julia.useAltivec = reference.useAltivec = fourLane;
            for (int f = 0; f < kFrames; ++f) {
                const Parameter p = f < int(std::size(fixed)) ? fixed[f] : Parameter{disc(), disc()};
                std::deque<long> script;
                for (int i = 0; i < 24; ++i)
                    script.push_back(static_cast<long>(gen() >> 1));
                const std::uint32_t frameNum = static_cast<std::uint32_t>(f + 1);
                const bool viaFeedback = f % 10 == 0;
                auto draw = [&](Julia& engine, auto drawFrame) {
                    scripted_random::reset();
                    scripted_random::script(script);
                    engine.juliaAtPointWithReal(p.c, p.ci);
                    std::vector<DrawnPoint> drawn;
                    if (viaFeedback)
                        drawn = record(drawFrame);
                    else
                        drawFrame();
                    return std::make_pair(drawn, scripted_random::calls());
                };
                const auto want = draw(reference, [&] { reference.juliaInvWithSize(size(), frameNum); });
                const auto got = draw(julia, [&] {
                    if (fourLane)
                        julia.inverseJuliaArrayvfrWithSize(size(), frameNum, *path);
                    else
                        julia.inverseJuliaArrayfrWithSize(size(), frameNum, *path);
                });
                SCOPED_TRACE("frame " + std::to_string(f) + ", c = " + std::to_string(p.c) + " + " +
                             std::to_string(p.ci) + "i");
                EXPECT_EQ(got.second, want.second) << "random() calls";
                ASSERT_TRUE(sameEngineData());
                ASSERT_EQ(got.first.size(), want.first.size());
                for (std::size_t i = 0; i < want.first.size(); ++i) {
                    const DrawnPoint& a = got.first[i];
                    const DrawnPoint& b = want.first[i];
                    ASSERT_TRUE(a.x == b.x && a.y == b.y && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a)
                        << "drawn point " << i;
                }
            }
            julia.freeTrails();
            reference.freeTrails();
        }
    }
}

// Sifted frames (plain opaque points): the engine computes, records and
// erases exactly what the reference does, and sends the GL the erased
// points the sieve left, in black, then the frame's, in the frame colour.
TEST_F(ArrayFrameTest, SiftedFramesKeepTheEngineDataAndSendWhatTheSieveLeft)
{
    julia.opaqueSquarePoints = true;
    reference.opaqueSquarePoints = true;  // the reference draws every point all the same
    std::mt19937 gen(4);
    auto disc = [&] { return std::uniform_real_distribution<float>(-1.3f, 1.3f)(gen); };
    for (const bool fourLane : {false, true}) {
        SCOPED_TRACE(fourLane ? "four-lane" : "scalar");
        julia.initTrailsWithLength(4);
        reference.initTrailsWithLength(4);
        julia.useAltivec = reference.useAltivec = fourLane;
        std::size_t sent = 0, computed = 0;
        for (std::uint32_t f = 1; f <= 12; ++f) {
            // Now and then a parameter without an orbit: only the erase pass.
            const float c = f % 5 == 0 ? nan : disc();
            const float ci = disc();
            std::deque<long> script;
            for (int i = 0; i < 24; ++i)
                script.push_back(static_cast<long>(gen() >> 1));
            auto draw = [&](Julia& engine) {
                scripted_random::reset();
                scripted_random::script(script);
                engine.juliaAtPointWithReal(c, ci);
                return record([&] { engine.juliaInvWithSize(size(), f); });
            };
            draw(reference);
            const auto gotDrawn = draw(julia);
            SCOPED_TRACE("frame " + std::to_string(f));
            ASSERT_TRUE(sameEngineData());

            // Feedback keeps the points inside the projection's margin.
            const Julia::Rgb colour = julia.frameColor(f);
            std::vector<DrawnPoint> expected;
            auto expect = [&](std::span<const PixelPoint> points, Julia::Rgb rgb) {
                for (const PixelPoint& p : points) {
                    if (p.column > -kMargin && p.row > -kMargin && p.column < kWidth + kMargin &&
                        p.row < kHeight + kMargin) {
                        expected.push_back(
                            DrawnPoint{float(p.column), float(p.row), rgb.red, rgb.green, rgb.blue, 1.0f});
                    }
                }
            };
            expect(julia.sentErasedPoints(), Julia::Rgb{0.0f, 0.0f, 0.0f});
            expect(julia.sentFramePoints(), colour);
            ASSERT_EQ(gotDrawn.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) {
                const DrawnPoint& a = gotDrawn[i];
                const DrawnPoint& b = expected[i];
                ASSERT_TRUE(a.x == b.x && a.y == b.y && a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a)
                    << "drawn point " << i;
            }
            sent += julia.sentErasedPoints().size() + julia.sentFramePoints().size();
            computed += julia.erasedPoints().size() + julia.framePoints().size();
        }
        EXPECT_LT(sent, computed / 2);
        julia.freeTrails();
        reference.freeTrails();
    }
}

}  // namespace
