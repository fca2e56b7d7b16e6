// SPDX-License-Identifier: MIT
// The point-kind probe on llvmpipe, and what the view makes of its answer.
#include "Feedback.h"
#include "HeadlessGLSurface.h"
#include "ModuleFixture.h"
#include "PointKind.h"

#include <GL/gl.h>

#include <array>

namespace {

class PointKindTest : public ModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        std::string error;
        surface = HeadlessGLSurface::create(64, 64, &error);
        ASSERT_TRUE(surface) << error;
    }

    std::unique_ptr<HeadlessGLSurface> surface;
};

std::string nameOf(const PointKind& kind)
{
    return (kind.smooth ? "smoothed " : "plain ") + std::to_string(kind.size);
}

// llvmpipe draws a smoothed point of size 1 as an opaque 2 x 2 square,
// exactly a plain point of size 2, whichever of its rasterisers draws it
// (the test runs without LP_PERF, where it picks one per tile). The other
// pairs show that the probe sees a difference of size or of smoothing.
TEST_F(PointKindTest, TellsWhichKindsDrawAlikeOnThisDriver)
{
    struct Case {
        PointKind a, b;
        bool alike;
    };
    const Case cases[] = {
        {kSmoothedPoints, kPlainPoints, true},
        {kSmoothedPoints, kSmoothedPoints, true},
        {kSmoothedPoints, {false, 1.0f}, false},
        {kPlainPoints, {false, 3.0f}, false},
        {{true, 4.0f}, {false, 4.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.a) + " against " + nameOf(c.b));
        const std::optional<bool> alike = pointKindsDrawAlike(c.a, c.b);
        ASSERT_TRUE(alike.has_value());
        EXPECT_EQ(*alike, c.alike);
    }
}

TEST_F(PointKindTest, LeavesTheStateAndTheFrameAsItFoundThem)
{
    projectWithMargin(64, 64, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glPointSize(3.0f);
    glDisable(GL_POINT_SMOOTH);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const auto before = surface->readPixels();
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    std::array<GLfloat, 16> projection{};
    glGetFloatv(GL_PROJECTION_MATRIX, projection.data());

    ASSERT_TRUE(pointKindsDrawAlike(kSmoothedPoints, kPlainPoints).has_value());

    EXPECT_EQ(surface->readPixels(), before);
    GLint blendSource = 0, framebuffer = -1;
    glGetIntegerv(GL_BLEND_SRC, &blendSource);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(blendSource, GL_ONE);
    EXPECT_EQ(framebuffer, 0);
    EXPECT_EQ(size, 3.0f);
    EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH));
    std::array<GLint, 4> viewportAfter{};
    glGetIntegerv(GL_VIEWPORT, viewportAfter.data());
    EXPECT_EQ(viewportAfter, viewport);
    std::array<GLfloat, 16> projectionAfter{};
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter.data());
    EXPECT_EQ(projectionAfter, projection);
}

TEST_F(PointKindTest, GivesNoAnswerWhileNotRendering)
{
    std::optional<bool> alike = true;
    const auto drawn = recordPrimitives([&] { alike = pointKindsDrawAlike(kSmoothedPoints, kPlainPoints); });
    EXPECT_FALSE(alike.has_value());
    EXPECT_TRUE(drawn.empty());
}

// --- the view ---

struct ProbeCase {
    const char* what;
    std::optional<bool> answer;
    bool light;
    bool smooth;
    float size;
    int asked;
};

TEST_F(PointKindTest, TheViewAsksOnceAndKeepsSmoothedPointsUnlessTheyDrawAsPlainOnes)
{
    const ProbeCase cases[] = {
        {"alike", true, true, false, 2.0f, 1},
        {"different: the set-up's points", false, true, true, 1.0f, 1},
        {"no answer: asked again at each set-up", std::nullopt, true, true, 1.0f, 3},
        {"the plain frame never asks", true, false, true, 1.0f, 0},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto view = makeView(160, 120);
        view->lightFrame = c.light;
        int asked = 0;
        view->pointProbe = [&] {
            ++asked;
            return c.answer;
        };
        view->startAnimation();
        view->animateOneFrame();
        // A resize and a new run set the GL up again, the probe at most once.
        view->setFrameSize(Size{200, 150});
        view->animateOneFrame();
        view->stopAnimation();
        view->startAnimation();
        view->setFrameSize(Size{160, 120});
        view->animateOneFrame();
        EXPECT_EQ(asked, c.asked);
        GLfloat size = 0;
        glGetFloatv(GL_POINT_SIZE, &size);
        EXPECT_EQ(glIsEnabled(GL_POINT_SMOOTH) == GL_TRUE, c.smooth);
        EXPECT_EQ(size, c.size);
        EXPECT_GT(litPixels(*view), 0u);
    }
}

}  // namespace
