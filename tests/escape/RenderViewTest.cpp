// SPDX-License-Identifier: MIT
#include "Julia.h"
#include "RenderView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

RenderOptions sized(std::uint32_t w, std::uint32_t h)
{
    RenderOptions o;
    o.width = w;
    o.height = h;
    return o;
}

ViewWindow resolved(const RenderOptions& o)
{
    std::string error;
    const auto view = resolveView(o, error);
    EXPECT_TRUE(view) << error;
    return view ? view->window : ViewWindow{};
}

TEST(RenderView, StretchedByDefaultItIsTheEnginesFullSet)
{
    const Julia julia;
    for (const auto& [w, h] : {std::pair{1920u, 1080u}, std::pair{1u, 65536u}, std::pair{333u, 333u}}) {
        RenderOptions o = sized(w, h);
        o.stretch = true;
        const ViewWindow v = resolved(o);
        EXPECT_EQ(v.xUL, julia.xUL);
        EXPECT_EQ(v.yUL, julia.yUL);
        EXPECT_EQ(v.xW, julia.xW);
        EXPECT_EQ(v.yW, julia.yW);
    }
}

TEST(RenderView, PixelsAreSquareToTheBitAndTheShorterSideSpansFourOverZoom)
{
    // Random shapes, centres and zooms: the engine's two steps xW / w and
    // yW / h must be the same float, the shorter side 4 / zoom, the centre
    // in the middle.
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::uint32_t> side(1, 65536);
    std::uniform_real_distribution<double> centre(-2.0, 2.0), magnitude(0.0, 5.0);
    for (int i = 0; i < 2000; ++i) {
        RenderOptions o = sized(side(rng), side(rng));
        o.centerX = centre(rng);
        o.centerY = centre(rng);
        o.zoom = std::pow(10.0, magnitude(rng));
        const ViewWindow v = resolved(o);
        const float stepX = v.xW / static_cast<float>(o.width), stepY = v.yW / static_cast<float>(o.height);
        ASSERT_EQ(stepX, stepY) << o.width << "x" << o.height << " zoom " << o.zoom;
        // Within a few ulps: the step may move that far to be exact on both.
        const float shorter = o.width <= o.height ? v.xW : v.yW;
        ASSERT_NEAR(shorter, 4.0 / o.zoom, 4e-7 * (4.0 / o.zoom)) << o.width << "x" << o.height << " zoom " << o.zoom;
        // The corner is the float nearest to centre less half the extent.
        EXPECT_NEAR(v.xUL + 0.5 * v.xW, o.centerX, std::ldexp(std::fabs(v.xUL), -23));
        EXPECT_NEAR(v.yUL - 0.5 * v.yW, o.centerY, std::ldexp(std::fabs(v.yUL), -23));
    }
}

TEST(RenderView, WindowsMapCornerAndExtent)
{
    struct Case {
        PlaneWindow asked;
        ViewWindow want;
    };
    const Case cases[] = {
        {{-2.0, 2.0, -2.0, 2.0}, {-2.0f, 2.0f, 4.0f, 4.0f}},
        {{-0.5, 0.25, 0.125, 0.5}, {-0.5f, 0.5f, 0.75f, 0.375f}},
        {{1.0, 1.0009765625, -3.0, -2.0}, {1.0f, -2.0f, 0.0009765625f, 1.0f}},
    };
    for (const Case& c : cases) {
        RenderOptions o = sized(640, 480);
        o.window = c.asked;
        const ViewWindow v = resolved(o);
        EXPECT_EQ(v.xUL, c.want.xUL);
        EXPECT_EQ(v.yUL, c.want.yUL);
        EXPECT_EQ(v.xW, c.want.xW);
        EXPECT_EQ(v.yW, c.want.yW);
    }
}

TEST(RenderView, EmptyOrNonFiniteViewsAreRefusedWithTheirReason)
{
    struct Case {
        std::optional<PlaneWindow> window;
        double zoom;
        std::uint32_t w;
        const char* reason;
    };
    const Case cases[] = {
        {PlaneWindow{1, 1, 0, 1}, 1, 64, "the window is empty"},
        {PlaneWindow{0, 1, 2, 1}, 1, 64, "the window is empty"},
        {PlaneWindow{-1e39, 0, 0, 1}, 1, 64, "beyond single precision's range"},
        {PlaneWindow{0, 1e-44, 0, 1}, 1, 65536, "the view is empty in single precision"},
        {PlaneWindow{1, std::nextafter(1.0, 2.0), 0, 1}, 1, 64, "the view is empty in single precision"},
        {std::nullopt, 1e-39, 64, "beyond single precision's range"},
        {std::nullopt, 1e300, 64, "the view is empty in single precision"},
    };
    for (const Case& c : cases) {
        RenderOptions o = sized(c.w, 64);
        o.window = c.window;
        o.zoom = c.zoom;
        std::string error;
        EXPECT_FALSE(resolveView(o, error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(RenderView, AStepFinerThanSinglePrecisionResolvesIsSaid)
{
    // Around 1 floats lie 1.19e-7 apart: a 1000-pixel side over 1e-4 units
    // (1e-7 a pixel) cannot be resolved, over 1e-3 units it can; near 1000
    // the floats lie 6.1e-5 apart, so 1e-5 a pixel cannot.
    struct Case {
        double cx, cy, zoom;
        bool blocky;
    };
    const Case cases[] = {{0.0, 0.0, 4.0e4, true},  {0.0, 0.0, 4.0e3, false}, {-0.75, 0.1, 1e5, true},
                          {-0.75, 0.1, 1e3, false}, {1000, 0, 400, true},      {1000, 0, 40, false}};
    for (const Case& c : cases) {
        RenderOptions o = sized(1000, 1000);
        o.centerX = c.cx;
        o.centerY = c.cy;
        o.zoom = c.zoom;
        std::string error;
        const auto view = resolveView(o, error);
        ASSERT_TRUE(view) << error;
        EXPECT_EQ(!view->warning.empty(), c.blocky) << c.cx << "," << c.cy << " zoom " << c.zoom << ": " << view->warning;
    }
}

}  // namespace
