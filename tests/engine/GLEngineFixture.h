// SPDX-License-Identifier: MIT
#pragma once

#include "Feedback.h"
#include "HeadlessGLSurface.h"
#include "Julia.h"
#include "ScriptedRandom.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// An engine drawing into a headless GL context whose projection keeps every
// point of the plane window (and a margin around it) inside the viewport, so
// that feedback mode sees each point the engine draws in view.
class GLEngineTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 256;
    static constexpr int kMargin = 16;

    static void SetUpTestSuite()
    {
        std::string error;
        surface() = HeadlessGLSurface::create(kWidth, kHeight, &error);
        if (!surface())
            FAIL() << error;
    }
    static void TearDownTestSuite() { surface().reset(); }
    static std::unique_ptr<HeadlessGLSurface>& surface()
    {
        static std::unique_ptr<HeadlessGLSurface> s;
        return s;
    }

    void SetUp() override
    {
        ASSERT_TRUE(surface());
        ASSERT_TRUE(surface()->makeCurrent());
        projectWithMargin(kWidth, kHeight, kMargin);
        scripted_random::reset();
        auto colorizer = std::make_unique<Colorizer>();
        colorizer->initRandomColors();
        julia.setColorizer(std::move(colorizer));
        julia.juliaAtPointWithReal(-0.4f, 0.6f);
        scripted_random::reset();
    }
    void TearDown() override { scripted_random::reset(); }

    Size size() const { return Size{float(kWidth), float(kHeight)}; }
    float dx() const { return julia.xW / kWidth; }
    float dy() const { return julia.yW / kHeight; }

    template <class Draw>
    std::vector<DrawnPoint> record(Draw draw)
    {
        return recordPoints(draw, kMargin);
    }
    std::vector<DrawnPoint> frame(std::uint32_t frameNum)
    {
        return record([&] { julia.juliaInvWithSize(size(), frameNum); });
    }
    // A tree drawn outside a frame needs its own batch.
    template <class Draw>
    std::vector<DrawnPoint> batch(Draw draw)
    {
        return record([&] {
            glBegin(GL_POINTS);
            draw();
            glEnd();
        });
    }

    Julia julia;
};

inline bool samePixel(const DrawnPoint& p, std::int32_t column, std::int32_t row)
{
    return p.x == float(column) && p.y == float(row);
}
