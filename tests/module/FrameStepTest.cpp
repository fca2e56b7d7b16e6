// SPDX-License-Identifier: MIT
#include "Feedback.h"
#include "ModuleFixture.h"
#include "ParameterWalk.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

struct WalkCase {
    std::uint32_t pathType;
    std::uint32_t k;
    std::uint32_t frame;
    float x;
    float y;
};

// Frame 1255 of the rose uses t = 6.275, the last step before it repeats.
float roseX(std::uint32_t k, float t)
{
    const float r = static_cast<float>(std::cos(double(float(k) * t)) * 1.5);
    return static_cast<float>(double(r) * std::cos(double(t)));
}
float roseY(std::uint32_t k, float t)
{
    const float r = static_cast<float>(std::cos(double(float(k) * t)) * 1.5);
    return static_cast<float>(double(r) * std::sin(double(t)));
}

TEST(ParameterWalk, PathsGiveTheirKnownPoints)
{
    const float t = 6.275f;
    const WalkCase cases[] = {
        {0, 2, 0, 0.5f, 1.5f},
        {0, 2, 1200, -0.5f, 1.5f},
        {0, 2, 2400, 0.5f, 1.5f},
        {0, 9, 1200, -0.5f, 1.5f},  // k does not steer the Lissajous path
        {1, 2, 0, 1.5f, 0.0f},
        {1, 2, 1256, 1.5f, 0.0f},
        {1, 2, 1255, roseX(2, t), roseY(2, t)},
        {1, 0, 0, 1.5f, 0.0f},
        {1, 0, 1256, 1.5f, 0.0f},
        {1, 0, 1255, 1.5f * std::cos(t), 1.5f * std::sin(t)},
        {1, 2, 1256 * 3 + 1255, roseX(2, t), roseY(2, t)},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << c.pathType << " k " << c.k << " frame " << c.frame);
        const PlanePoint p = walkParameter(c.frame, c.pathType, c.k, PlanePoint{9.0f, 9.0f});
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.y, c.y);
    }
    // An eighth of the way round, the four-petal rose passes the origin.
    const PlanePoint eighth = walkParameter(157, 1, 2, {});
    EXPECT_LT(std::hypot(eighth.x, eighth.y), 0.01f);
}

// Bit patterns of c at frames where another grouping or rounding of the
// walk's double operations gives a different float: frame 1 of the
// Lissajous path needs x1 and y1 rounded to float before the circle is
// added, frame 1000 needs n * pi before the division by 200; the rose frames
// need t rounded to float, k * t formed in single precision and r rounded.
TEST(ParameterWalk, OperationsRoundWhereTheWalkSays)
{
    struct Exact {
        std::uint32_t pathType, k, frame, x, y;
    };
    const Exact cases[] = {
        {0, 2, 1, 0x3f000f29, 0x3fc077ec},
        {0, 2, 1000, 0xa7349028, 0x3fa00000},
        {0, 2, 4294967295u, 0xbf771938, 0x3ec92100},
        {1, 3, 1, 0x3fbff9db, 0x3bf5bb37},
        {1, 3, 27, 0x3faedcae, 0x3e3e01b7},
        {1, 5, 1001, 0x3edc3f66, 0xbfb6c5db},
    };
    for (const Exact& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << c.pathType << " k " << c.k << " frame " << c.frame);
        const PlanePoint p = walkParameter(c.frame, c.pathType, c.k, {});
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.x), c.x);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.y), c.y);
    }
}

TEST(ParameterWalk, ClosedPathsRepeatExactly)
{
    for (std::uint32_t n : {0u, 1u, 77u, 1199u, 2399u}) {
        const PlanePoint a = walkParameter(n, 0, 2, {});
        const PlanePoint b = walkParameter(n + 2400, 0, 2, {});
        EXPECT_NEAR(a.x, b.x, 1e-6f) << n;
        EXPECT_NEAR(a.y, b.y, 1e-6f) << n;
        const PlanePoint r = walkParameter(n, 1, 3, {});
        const PlanePoint s = walkParameter(n + 1256, 1, 3, {});
        EXPECT_EQ(r.x, s.x) << n;
        EXPECT_EQ(r.y, s.y) << n;
    }
}

TEST(ParameterWalk, OtherPathTypesStandStill)
{
    for (std::uint32_t pathType : {2u, 3u, 4294967295u}) {
        const PlanePoint p = walkParameter(1234, pathType, 2, PlanePoint{-0.25f, 0.75f});
        EXPECT_EQ(p.x, -0.25f);
        EXPECT_EQ(p.y, 0.75f);
    }
}

TEST(ParameterWalk, MarkerCornerTruncatesTowardZero)
{
    const MarkerCorner corner = markerCorner(0.5f, 1.5f, 4.0f / 800.0f, 4.0f / 600.0f);
    EXPECT_EQ(corner.px, 500);
    EXPECT_EQ(corner.py, 75);
    // Left of the view the corner truncates toward zero, not downward.
    EXPECT_EQ(markerCorner(-2.001f, 0.0f, 4.0f / 800.0f, 4.0f / 600.0f).px, 0);
    EXPECT_EQ(markerCorner(NAN, 0.0f, 0.01f, 0.01f).px, INT32_MIN);
}

// Stretched, the mapping is the definition's to the bit; with true
// proportions the shorter side spans -2..2 and the longer one extends,
// centred; both ways meet.
TEST(ViewMappingTest, PlaneAndViewMeetBothWays)
{
    struct Case {
        float width, height;
        std::uint32_t proportions;
        float xUL, yUL, xW, yW;
    };
    const Case cases[] = {
        {800, 600, ViewMapping::kStretched, -2, 2, 4, 4},
        {800, 600, 7, -2, 2, 4, 4},
        {800, 400, ViewMapping::kTrue, -4, 2, 8, 4},
        {300, 600, ViewMapping::kTrue, -2, 4, 4, 8},
        {500, 500, ViewMapping::kTrue, -2, 2, 4, 4},
        {0, 500, ViewMapping::kTrue, -2, 2, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.proportions);
        const ViewMapping m = ViewMapping::of(Size{c.width, c.height}, c.proportions);
        EXPECT_EQ(m.xUL, c.xUL);
        EXPECT_EQ(m.yUL, c.yUL);
        EXPECT_EQ(m.xW, c.xW);
        EXPECT_EQ(m.yW, c.yW);
        if (c.width == 0)
            continue;
        for (const PlanePoint p : {PlanePoint{0.5f, 1.5f}, PlanePoint{-1.25f, -0.75f}, PlanePoint{0, 0}}) {
            const MarkerCorner corner = m.markerCorner(p.x, p.y);
            if (c.proportions != ViewMapping::kTrue) {
                const MarkerCorner defined = markerCorner(p.x, p.y, 4.0f / c.width, 4.0f / c.height);
                EXPECT_EQ(corner.px, defined.px);
                EXPECT_EQ(corner.py, defined.py);
            }
            const PlanePoint back = m.planeAt(float(corner.px), float(corner.py));
            EXPECT_NEAR(back.x, p.x, m.sx());
            EXPECT_NEAR(back.y, p.y, m.sy());
        }
    }
    // The plane's upper edge lies along the bottom of the view.
    const ViewMapping m = ViewMapping::of(Size{800, 400}, ViewMapping::kTrue);
    EXPECT_EQ(m.planeAt(0, 0).y, 2.0f);
    EXPECT_EQ(m.planeAt(400, 400).x, 0.0f);
    EXPECT_EQ(m.planeAt(400, 400).y, -2.0f);
}

// --- the frame as GL sees it ---

// The plain frame, step by step as the picture is defined; the other
// pictures are held against models of it (ExactPictureTest.cpp).
class FrameStepTest : public ModuleTest {
protected:
    std::unique_ptr<TesmoraView> makeView(int width, int height)
    {
        auto view = ModuleTest::makeView(width, height);
        view->lightFrame = false;
        return view;
    }

    std::vector<DrawnPrimitive> frameOf(TesmoraView& view)
    {
        view._glview->makeCurrentContext();
        return recordPrimitives([&] { view.animateOneFrame(); });
    }

    static bool sameColor(const DrawnPoint& v, float r, float g, float b, float a)
    {
        return v.r == r && v.g == g && v.b == b && v.a == a;
    }

    struct Box {
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        bool empty() const { return x0 > x1; }
    };
    // Bounds of the polygons of one opaque colour, in window coordinates.
    static Box polygonsOf(const std::vector<DrawnPrimitive>& frame, float grey)
    {
        Box box;
        for (const auto& p : frame) {
            if (!p.polygon || !sameColor(p.vertices[0], grey, grey, grey, 1.0f))
                continue;
            for (const auto& v : p.vertices) {
                box.x0 = std::min(box.x0, std::round(v.x));
                box.y0 = std::min(box.y0, std::round(v.y));
                box.x1 = std::max(box.x1, std::round(v.x));
                box.y1 = std::max(box.y1, std::round(v.y));
            }
        }
        return box;
    }
    // The veil: black polygons that reach the right edge of the view.
    static std::vector<float> veilAlphas(const std::vector<DrawnPrimitive>& frame, float width, float height)
    {
        std::vector<float> alphas;
        for (const auto& p : frame) {
            if (!p.polygon || p.vertices[0].r != 0.0f)
                continue;
            const bool reachesCorner = std::any_of(p.vertices.begin(), p.vertices.end(), [&](const DrawnPoint& v) {
                return std::round(v.x) == width && std::round(v.y) <= height;
            });
            if (reachesCorner)
                alphas.push_back(p.vertices[0].a);
        }
        return alphas;
    }
};

TEST_F(FrameStepTest, FirstFrameWithTheDefaults)
{
    auto view = makeView(800, 600);
    view->startAnimation();
    const auto frame = frameOf(*view);

    // The veil: a strip of two triangles over the whole view, alpha 1/20.
    const auto alphas = veilAlphas(frame, 800, 600);
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_EQ(alphas[0], 0.05f);
    ASSERT_TRUE(frame[0].polygon);
    EXPECT_EQ(frame[0].vertices[0].a, 0.05f);

    // No old marker is painted over; the new one sits at c = (0.5, 1.5).
    EXPECT_TRUE(polygonsOf(frame, 0.0f).empty());
    const Box marker = polygonsOf(frame, 1.0f);
    EXPECT_EQ(marker.x0, 500);
    EXPECT_EQ(marker.y0, 75);
    EXPECT_EQ(marker.x1, 505);
    EXPECT_EQ(marker.y1, 80);

    EXPECT_EQ(view->x, 0.5f);
    EXPECT_EQ(view->y, 1.5f);
    EXPECT_EQ(view->fractal->c, 0.5f);
    EXPECT_EQ(view->fractal->ci, 1.5f);
    EXPECT_EQ(view->frameNum, 1u);

    // Frame 0's colour is black, and every point of the set has it.
    std::size_t points = 0;
    for (const auto& p : frame) {
        if (p.polygon)
            continue;
        ++points;
        EXPECT_TRUE(sameColor(p.vertices[0], 0.0f, 0.0f, 0.0f, 1.0f));
    }
    EXPECT_GT(points, 0u);
}

TEST_F(FrameStepTest, EngineDrawsTheFrameNumberBeforeTheIncrement)
{
    storeSettings("Beta 1", 1, 20, 1, 3);
    auto view = makeView(640, 480);
    view->startAnimation();
    for (std::uint32_t start : {1000u, 4294967295u}) {
        SCOPED_TRACE(start);
        view->frameNum = start;
        const auto frame = frameOf(*view);
        const PlanePoint c = walkParameter(start, 1, 3, {});
        EXPECT_EQ(view->frameNum, start + 1);
        EXPECT_EQ(view->fractal->c, c.x);
        EXPECT_EQ(view->fractal->ci, c.y);

        const Julia::Rgb expected = view->fractal->frameColor(start);
        std::size_t points = 0;
        for (const auto& p : frame) {
            if (p.polygon)
                continue;
            ++points;
            EXPECT_TRUE(sameColor(p.vertices[0], expected.red, expected.green, expected.blue, 1.0f));
        }
        EXPECT_GT(points, 0u);
    }
    EXPECT_EQ(view->frameNum, 0u);  // 4294967295 + 1 wraps
}

// With fading trails the marker is drawn into the picture and fades with it;
// otherwise it stands over the picture (ExactPictureTest.cpp) and the GL
// draws no marker at all: nothing is painted black where it stood.
TEST_F(FrameStepTest, TheMarkerIsDrawnIntoThePictureOnlyWhenTrailsFade)
{
    struct Case {
        std::int32_t trailType;
        std::int32_t pathType;
        bool veil;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, true}, {2, 0, false}, {7, 2, false}, {1, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "trail type " << c.trailType << " path type " << c.pathType);
        storeSettings("Beta 1", c.trailType, 20, c.pathType, 2);
        auto view = makeView(800, 600);
        view->startAnimation();
        frameOf(*view);
        const auto second = frameOf(*view);

        EXPECT_EQ(veilAlphas(second, 800, 600).size(), c.veil ? 2u : 0u);
        EXPECT_TRUE(polygonsOf(second, 0.0f).empty());
        const Box white = polygonsOf(second, 1.0f);
        EXPECT_EQ(!white.empty(), c.veil);
        if (c.veil) {
            const MarkerCorner now = markerCorner(view->x, view->y, 4.0f / 800, 4.0f / 600);
            EXPECT_EQ(white.x0, now.px);
            EXPECT_EQ(white.y0, now.py);
        }
        if (c.pathType == 2) {
            EXPECT_EQ(view->x, 0.0f);
            EXPECT_EQ(view->y, 0.0f);
        }
    }
}

TEST_F(FrameStepTest, VeilAlphaIsOneOverTheTrailLength)
{
    struct Case {
        std::int32_t trailLength;
        float alpha;
    };
    // Stored lengths run within the sheet's 1 to 1000: 0 as 1, a full veil,
    // and -1 as 1000.
    const Case cases[] = {{20, 0.05f}, {3, static_cast<float>(1.0 / 3)}, {1, 1.0f}, {0, 1.0f},
                          {-1, static_cast<float>(1.0 / 1000)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trailLength);
        storeSettings("Beta 1", 1, c.trailLength, 0, 2);
        auto view = makeView(200, 100);
        view->startAnimation();
        const auto alphas = veilAlphas(frameOf(*view), 200, 100);
        ASSERT_EQ(alphas.size(), 2u);
        EXPECT_EQ(alphas[0], c.alpha);
        EXPECT_EQ(alphas[1], c.alpha);
    }
}

TEST_F(FrameStepTest, ErasedTrailsPaintOldPointsBlack)
{
    storeSettings("Beta 1", 0, 2, 0, 2);
    auto view = makeView(320, 240);
    view->startAnimation();
    for (int i = 0; i < 3; ++i)
        view->animateOneFrame();
    const auto frame = frameOf(*view);
    std::size_t blackPoints = 0;
    for (const auto& p : frame)
        if (!p.polygon && sameColor(p.vertices[0], 0, 0, 0, 1))
            ++blackPoints;
    // The erase pass: one frame's worth of ring slots.
    EXPECT_GE(blackPoints, 8192u - 100u);
}

}  // namespace
