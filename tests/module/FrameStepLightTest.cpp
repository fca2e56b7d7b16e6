// SPDX-License-Identifier: MIT
// The light frame against the plain one it must draw alike, what it shows,
// and fading trails that reach black.
#include "ModuleFixture.h"

#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

struct TrailRun {
    const char* what;
    std::int32_t trailType;
    std::int32_t trailLength;
    std::int32_t pathType;
    // At frame 150 the view is resized, or its trail setting changes as the
    // settings sheet would change it (the picture is not cleared).
    bool resize = false;
    std::int32_t laterTrailType = -1;
    std::int32_t laterTrailLength = 0;
};

class FrameStepLightTest : public ModuleTest {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 360;
    static constexpr std::uint32_t kFrames = 300;
    static constexpr std::uint32_t kChange = 150;

    // A view with the run's settings and a repeatable random sequence; the
    // point-kind probe's answer forced when one is given.
    std::unique_ptr<TesmoraView> viewFor(const TrailRun& run, bool light, std::optional<bool> pointsAlike = {})
    {
        storeSettings("Beta 1", run.trailType, run.trailLength, run.pathType, 3);
        srandom(7);
        auto view = makeView(kWidth, kHeight);
        view->lightFrame = light;
        if (pointsAlike)
            view->pointProbe = [pointsAlike] { return pointsAlike; };
        view->startAnimation();
        return view;
    }

    static void changeAsTheSheetWould(TesmoraView& view, const TrailRun& run)
    {
        if (run.resize)
            view.setFrameSize(Size{kWidth + 160, kHeight + 90});
        if (run.laterTrailType < 0)
            return;
        if (view.trailType == 0)
            view.fractal->freeTrails();
        view.trailType = static_cast<std::uint32_t>(run.laterTrailType);
        view.trailLength = static_cast<std::uint32_t>(run.laterTrailLength);
        if (view.trailType == 0)
            view.fractal->initTrailsWithLength(view.trailLength);
    }

    struct Pictures {
        // After every 25th frame.
        std::vector<std::vector<std::uint8_t>> pictures;
        // Of all the points the frames computed and erased, how many were
        // sent to the GL.
        std::size_t points = 0;
        std::size_t sent = 0;
    };
    Pictures picturesOf(const TrailRun& run, bool light, std::optional<bool> pointsAlike = {})
    {
        auto view = viewFor(run, light, pointsAlike);
        Pictures out;
        for (std::uint32_t frame = 1; frame <= kFrames; ++frame) {
            if (frame == kChange)
                changeAsTheSheetWould(*view, run);
            view->animateOneFrame();
            const Julia& engine = *view->fractal;
            out.points += engine.framePoints().size() + engine.erasedPoints().size();
            out.sent += engine.sentFramePoints().size() + engine.sentErasedPoints().size();
            if (frame % 25 == 0)
                out.pictures.push_back(surfaceOf(*view).readPixels());
        }
        return out;
    }
};

const TrailRun kRuns[] = {
    {"fading, the default length", 1, 20, 0},
    {"fading, a length whose floor steps come every third frame", 1, 3, 1},
    {"fading, a length of 1: each frame wipes the last", 1, 1, 0},
    {"fading, resized in the run", 1, 20, 1, true},
    {"fading, lengthened in the run", 1, 5, 0, false, 1, 40},
    {"erased trails", 0, 20, 0},
    {"erased trails, short", 0, 2, 1},
    {"erased trails, then fading without a clearing", 0, 20, 0, false, 1, 10},
    {"no erasing, resized in the run", 2, 20, 0, true},
};

// Both forms take fading trails to black: the plain form with its floor
// step over the whole view. Against the bare product the two pictures would
// differ by whatever the product leaves stalled (up to 9 levels at length
// 20, 127 at 200), all the more the longer the run; the floor step is held
// against the bare product on its own below.
//
// Drawing plain points, the light frame sends the GL only what the point
// sieve leaves (a tenth of the points on a view this size); where the
// probe finds smoothed points drawn otherwise it keeps them, and sends
// every point, as each one blends.
TEST_F(FrameStepLightTest, DrawsThePlainFramesPicture)
{
    const int tolerance = rasteriserPinned() ? 0 : 9;
    struct Probe {
        const char* what;
        std::optional<bool> alike;
        bool erasedOnly;
    };
    const Probe probes[] = {
        {"the probe asked", std::nullopt, false},
        {"smoothed points drawn otherwise", false, true},
    };
    for (const TrailRun& run : kRuns) {
        SCOPED_TRACE(run.what);
        const auto plain = picturesOf(run, false);
        EXPECT_EQ(plain.sent, plain.points);
        for (const Probe& probe : probes) {
            if (probe.erasedOnly && run.trailType != 0)
                continue;
            SCOPED_TRACE(probe.what);
            const auto light = picturesOf(run, true, probe.alike);
            if (probe.alike.value_or(true)) {
                EXPECT_LT(light.sent, light.points / 4);
            } else {
                EXPECT_EQ(light.sent, light.points);
            }
            ASSERT_EQ(plain.pictures.size(), light.pictures.size());
            for (std::size_t i = 0; i < plain.pictures.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "frame " << (i + 1) * 25);
                EXPECT_LE(largestDifference(plain.pictures[i], light.pictures[i]), tolerance);
            }
        }
    }
}

TEST_F(FrameStepLightTest, ShowsEveryChangeAndMarksLessThanTheWholePicture)
{
    for (const TrailRun& run : kRuns) {
        SCOPED_TRACE(run.what);
        auto view = viewFor(run, true);
        auto& surface = surfaceOf(*view);
        surface.keepShown(true);
        double area = 0;
        for (std::uint32_t frame = 1; frame <= kFrames; ++frame) {
            if (frame == kChange)
                changeAsTheSheetWould(*view, run);
            view->animateOneFrame();
            area += static_cast<double>(surface.pixelWidth()) * surface.pixelHeight();
            if (frame % 5 == 0 || frame == kChange) {
                ASSERT_EQ(largestDifference(surface.shownPixels(), surface.readPixels()), 0) << "frame " << frame;
            }
        }
        // A wiping veil (length 1) and the frames after a change mark the
        // whole view; the rest of a run marks a part of it: on a view this
        // small, 60 tiles, a fifth to two thirds. (The surface may show
        // more: it joins rectangles where that costs less.)
        if (run.trailLength > 1) {
            EXPECT_LT(surface.markedArea(), 0.8 * area) << surface.markedArea() / area;
        }
    }
}

// --- fading trails reach black ---

// A view that has drawn one frame of its set in a bright colour and then
// draws nothing: c stands still at NaN, so the engine finds no orbit, and
// the marker lies far outside the view.
class FadeToBlackTest : public ModuleTest {
protected:
    std::unique_ptr<TesmoraView> afterOneFrame(std::int32_t trailLength, bool light, bool toBlack)
    {
        storeSettings("Beta 1", 1, trailLength, 2, 2);
        srandom(11);
        auto view = makeView(96, 64);
        view->lightFrame = light;
        view->fadeToBlack = toBlack;
        view->startAnimation();
        view->x = 0.3f;
        view->y = 0.5f;
        view->frameNum = 1000;
        view->animateOneFrame();
        view->x = NAN;
        view->y = NAN;
        return view;
    }

    static bool black(const std::vector<std::uint8_t>& pixels)
    {
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (i % 4 != 3 && pixels[i] != 0)
                return false;
        return true;
    }
};

TEST_F(FadeToBlackTest, EveryPixelIsBlackWithinLLn255PlusLFramesOfItsLastDrawing)
{
    for (std::int32_t length : {1, 20, 200, 1000}) {
        for (bool light : {true, false}) {
            SCOPED_TRACE(testing::Message() << "length " << length << (light ? " light" : " plain"));
            auto view = afterOneFrame(length, light, true);
            ASSERT_FALSE(black(surfaceOf(*view).readPixels()));
            const auto bound = static_cast<std::uint32_t>(length * std::log(255.0) + length);
            std::uint32_t frames = 0;
            while (!black(surfaceOf(*view).readPixels()) && frames <= bound) {
                view->animateOneFrame();
                ++frames;
            }
            EXPECT_LE(frames, bound);
        }
    }
}

// Where the old product still takes a level away, the new fade gives what it
// gives, to the level (the issue allows 2); it only goes on where the
// product stalls, and never leaves a pixel brighter. From length 511 on the
// product's 8-bit factor is 1 and nothing decays at all; there only the
// second holds.
TEST_F(FadeToBlackTest, BrightPixelsDecayAsBeforeUntilTheOldFadeStalls)
{
    for (std::int32_t length : {1, 20, 200, 1000}) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        auto withStep = afterOneFrame(length, true, true);
        auto bare = afterOneFrame(length, true, false);
        auto before = surfaceOf(*bare).readPixels();
        ASSERT_EQ(surfaceOf(*withStep).readPixels(), before);
        std::size_t decaying = 0;
        for (std::int32_t frame = 1; frame <= length; ++frame) {
            withStep->animateOneFrame();
            bare->animateOneFrame();
            const auto now = surfaceOf(*withStep).readPixels();
            const auto old = surfaceOf(*bare).readPixels();
            for (std::size_t i = 0; i < old.size(); ++i) {
                if (i % 4 == 3)
                    continue;
                ASSERT_LE(now[i], old[i]) << "frame " << frame << " byte " << i;
                if (old[i] < before[i]) {
                    ++decaying;
                    ASSERT_EQ(now[i], old[i]) << "frame " << frame << " byte " << i;
                }
            }
            before = old;
        }
        if (length < 511) {
            EXPECT_GT(decaying, 0u);
        }
    }
}

}  // namespace
