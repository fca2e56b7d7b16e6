// SPDX-License-Identifier: MIT
#include "ModuleFixture.h"

#include <GL/gl.h>

#include <array>

namespace {

using ViewTest = ModuleTest;

// The current projection matrix as GL returns it, 16 floats in column-major order.
std::array<GLfloat, 16> projection()
{
    std::array<GLfloat, 16> m{};
    glGetFloatv(GL_PROJECTION_MATRIX, m.data());
    return m;
}

// glOrtho(0, w, 0, h, 0, 1) scales x by 2 / w and y by 2 / h.
void expectProjectionFor(float width, float height)
{
    // In column-major order, elements 0 and 5 are the x and y scales and 12 and 13 the
    // translations; for 800 by 600 that is 0.0025, about 0.00333, -1 and -1.
    const auto m = projection();
    EXPECT_FLOAT_EQ(m[0], 2.0f / width);
    EXPECT_FLOAT_EQ(m[5], 2.0f / height);
    EXPECT_FLOAT_EQ(m[12], -1.0f);
    EXPECT_FLOAT_EQ(m[13], -1.0f);
}

TEST_F(ViewTest, CreationStateFollowsTheStoredTrailType)
{
    struct Case {
        std::int32_t trailType;
        std::int32_t trailLength;
        std::uint32_t ringSlots;
    };
    // Stored lengths run within the sheet's 1 to 1000 frames.
    const Case cases[] = {{0, 20, 20 * 8192}, {1, 20, 0}, {2, 20, 0}, {0, 0, 8192}, {0, -1, 1000 * 8192}};
    // Type 0 gets 8192 slots per frame of length, so 0 gets the same 8192 as 1 would, and -1 gets
    // those of 1000 frames; types 1 and 2 get no ring at all.
    for (const Case& c : cases) {
        for (bool preview : {false, true}) {
            SCOPED_TRACE(testing::Message() << "trail type " << c.trailType << " length " << c.trailLength
                                            << (preview ? " preview" : " screen"));
            storeSettings("Beta 1", c.trailType, c.trailLength, 0, 2);
            // A preview is made at 64 by 48, a screen at 800 by 600.
            auto view = makeView(preview ? 64 : 800, preview ? 48 : 600, preview);
            EXPECT_EQ(view->isPreview(), preview);
            EXPECT_EQ(view->x, 0.0f);
            EXPECT_EQ(view->y, 0.0f);
            EXPECT_EQ(view->frameNum, 0u);
            EXPECT_FALSE(view->_initedGL);
            EXPECT_TRUE(view->_glviewAllocated);
            // 0.0222... seconds is 1/45 of a second per frame.
            EXPECT_EQ(view->animationTimeInterval(), 0.022222222222222223);
            ASSERT_TRUE(view->fractal);
            EXPECT_TRUE(view->fractal->colorizer);
            EXPECT_EQ(view->fractal->ptbufMax, c.ringSlots);
            // The buffer exists exactly when the ring has slots.
            EXPECT_EQ(view->fractal->xptbuf != nullptr, c.ringSlots != 0);
        }
    }
}

TEST_F(ViewTest, ProjectionIsSetUpOnTheFirstFrameAndAfterEveryResizeOnly)
{
    auto view = makeView(800, 600);
    view->startAnimation();
    EXPECT_FALSE(view->_initedGL);
    view->animateOneFrame();
    EXPECT_TRUE(view->_initedGL);
    expectProjectionFor(800, 600);

    // A restart alone keeps the GL state as it is.
    glMatrixMode(GL_PROJECTION);
    // The matrix is reset to identity; if the restart re-projected, element 0 would no longer read
    // 1.
    glLoadIdentity();
    view->stopAnimation();
    view->startAnimation();
    view->animateOneFrame();
    EXPECT_FLOAT_EQ(projection()[0], 1.0f);

    // A resize clears _initedGL, so the next frame sets up the projection again at the new size.
    view->setFrameSize(Size{400, 300});
    EXPECT_FALSE(view->_initedGL);
    view->animateOneFrame();
    EXPECT_TRUE(view->_initedGL);
    expectProjectionFor(400, 300);
}

TEST_F(ViewTest, StartClearsAndStopKeepsThePicture)
{
    auto view = makeView(320, 240);
    view->startAnimation();
    for (int i = 0; i < 5; ++i)
        view->animateOneFrame();
    ASSERT_GT(litPixels(*view), 0u);

    // Stopping must not touch the surface; only a start clears it, while frameNum keeps counting
    // from 5.
    const auto before = surfaceOf(*view).readPixels();
    view->stopAnimation();
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(surfaceOf(*view).readPixels(), before);

    view->startAnimation();
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(litPixels(*view), 0u);
    // The walk and the colours go on where they were.
    EXPECT_EQ(view->frameNum, 5u);
}

TEST_F(ViewTest, AResizeInARunLeavesTheOldPicture)
{
    auto view = makeView(160, 120);
    view->startAnimation();
    for (int i = 0; i < 5; ++i)
        view->animateOneFrame();
    const std::size_t lit = litPixels(*view);
    ASSERT_GT(lit, 0u);
    // The lit pixel count is unchanged after the resize.
    view->setFrameSize(Size{400, 300});
    EXPECT_EQ(litPixels(*view), lit);
}

TEST_F(ViewTest, AResizeBeforeTheChildExistsOnlyResizesTheView)
{
    auto view = makeView(100, 100);
    const Size childSize = view->_glview->frameSize();
    // With _glviewAllocated false the resize reaches the view's bounds only; the child's size and
    // _initedGL stay as they were.
    view->_glviewAllocated = false;
    view->setFrameSize(Size{50, 40});
    EXPECT_EQ(view->bounds().size.width, 50.0f);
    EXPECT_EQ(view->_glview->frameSize().width, childSize.width);
    EXPECT_FALSE(view->_initedGL);
}

TEST_F(ViewTest, TheChildTakesTheSizeTheViewIsCreatedWith)
{
    // No resize follows the creation: the size it was made with is the
    // first size the view is given.
    TesmoraView view(Rect{Point{}, Size{320, 240}}, false, HeadlessChildSurface::factory());
    // The view is built directly rather than through makeView, and its child already has the
    // creation size.
    EXPECT_EQ(view._glview->frameSize().width, 320.0f);
    EXPECT_EQ(view._glview->frameSize().height, 240.0f);
    view.startAnimation();
    for (int i = 0; i < 5; ++i)
        view.animateOneFrame();
    EXPECT_GT(litPixels(view), 0u);
}

TEST_F(ViewTest, TinyViewsDraw)
{
    // xscreensaver's preview is a few dozen pixels wide; a window being
    // made can be smaller still.
    for (std::int32_t trailType : {0, 1}) {
        storeSettings("Beta 1", trailType, 3, 1, 2);
        // Sides 0 and 1 must only advance the frame count without failing; lit pixels are required
        // at 24 alone.
        for (int side : {0, 1, 24}) {
            SCOPED_TRACE(testing::Message() << "trail type " << trailType << " side " << side);
            auto view = makeView(side, side, true);
            view->startAnimation();
            for (int i = 0; i < 5; ++i)
                view->animateOneFrame();
            EXPECT_EQ(view->frameNum, 5u);
            if (side == 24) {
                EXPECT_GT(litPixels(*view), 0u);
            }
        }
    }
}

}  // namespace
