// SPDX-License-Identifier: MIT
// The fade's two blends on every level, against the veil's quad.
#include "FadeSchedule.h"
#include "Feedback.h"
#include "HeadlessGLSurface.h"
#include "TrailFade.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr int kSide = 16;  // 256 pixels, one for each level

// Each test gets a fresh headless surface of kSide by kSide pixels with standard alpha blending
// on; the fade must leave this same blend state behind, as the last test checks.
class TrailFadeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // On failure create returns null and fills error, so the assertion stops SetUp and shows
        // the reason.
        surface = HeadlessGLSurface::create(kSide, kSide, &error);
        ASSERT_TRUE(surface) << error;
        projectWithMargin(kSide, kSide, 0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Pixel i holds level i in red, 255 - i in green and 7 i mod 256 in blue.
    static void drawLevels()
    {
        // Blending is off so each quad writes its colour as given, whatever the surface held
        // before, and it is switched back on afterwards for the draws that follow.
        glDisable(GL_BLEND);
        glBegin(GL_QUADS);
        for (int i = 0; i < kSide * kSide; ++i) {
            const int x = i % kSide, y = i / kSide;
            // The GLubyte cast keeps the low eight bits: for i = 40 the pixel is red 40, green 215
            // and blue 280 mod 256 = 24.
            glColor3ub(static_cast<GLubyte>(i), static_cast<GLubyte>(255 - i), static_cast<GLubyte>(7 * i));
            glVertex2i(x, y);
            glVertex2i(x + 1, y);
            glVertex2i(x + 1, y + 1);
            glVertex2i(x, y + 1);
        }
        glEnd();
        glEnable(GL_BLEND);
    }

    std::unique_ptr<HeadlessGLSurface> surface;
    TrailFade fade;
    // A single rectangle over the whole surface, passed to the fade as a one-element span.
    const Rect whole{Point{}, Size{kSide, kSide}};
};

TEST_F(TrailFadeTest, TheProductIsTheVeilsOnEveryLevel)
{
    for (std::uint32_t length : {1u, 2u, 3u, 6u, 20u, 170u, 200u, 510u, 1000u}) {
        SCOPED_TRACE(length);
        const float alpha = veilAlpha(length);
        drawLevels();
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // The reference is a black quad at the veil's alpha drawn over everything, so each channel
        // becomes its level times 1 - alpha under the blend set in SetUp.
        glColor4f(0.0f, 0.0f, 0.0f, alpha);
        glBegin(GL_TRIANGLE_STRIP);
        glVertex2f(0, 0);
        glVertex2f(kSide, 0);
        glVertex2f(0, kSide);
        glVertex2f(kSide, kSide);
        glEnd();
        // Read before the second drawLevels overwrites the reference picture.
        const auto veiled = surface->readPixels();
        drawLevels();
        fade.fade({&whole, 1}, alpha);
        const auto faded = surface->readPixels();
        for (std::size_t i = 0; i < faded.size(); ++i) {
            // readPixels gives four bytes per pixel, and every fourth byte is left out of the
            // comparison.
            if (i % 4 != 3) {
                ASSERT_EQ(faded[i], veiled[i]) << "byte " << i;
            }
        }
    }
}

TEST_F(TrailFadeTest, TheFloorStepTakesOneLevelFromEveryChannelAboveNought)
{
    drawLevels();
    const auto before = surface->readPixels();
    fade.floorStep({&whole, 1});
    const auto after = surface->readPixels();
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i % 4 != 3) {
            // A zero stays zero and anything else drops by one: pixel 40's blue 24 becomes 23,
            // while pixel 255's green 0 stays 0.
            ASSERT_EQ(after[i], before[i] == 0 ? 0 : before[i] - 1) << "byte " << i;
        }
    }
}

TEST_F(TrailFadeTest, LeavesTheBlendingTheFrameExpects)
{
    const Rect half{Point{}, Size{kSide / 2, kSide}};
    // Only the left half is faded, so the fade draws on part of the surface only.
    fade.fade({&half, 1}, 0.05f);
    fade.floorStep({&half, 1});
    // arrayBuffer starts at -1 and colour at all ones, so a query that wrote nothing would fail
    // the checks below.
    GLint source = 0, destination = 0, equation = 0, arrayBuffer = -1;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    glGetIntegerv(GL_BLEND_EQUATION, &equation);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    GLfloat colour[4] = {1, 1, 1, 1};
    glGetFloatv(GL_BLEND_COLOR, colour);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(equation, GL_FUNC_ADD);
    EXPECT_EQ(arrayBuffer, 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 0.0f);
    // Nothing is drawn for no rectangles.
    EXPECT_TRUE(recordPrimitives([&] {
                    // Empty spans: neither call may issue any primitive.
                    fade.fade({}, 0.5f);
                    fade.floorStep({});
                }).empty());
}

}  // namespace
