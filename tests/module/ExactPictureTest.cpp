// SPDX-License-Identifier: MIT
// The picture as a display shows it, held against plain models of what the
// frames drew: fading trails that keep exactly 1 - 1/L of their light a
// frame down to black, erased trails that the marker never scars, a resize
// that leaves no ghost, and the two places a picture can live (the view's
// memory and the GL's float framebuffer) that show the same.
#include "ModuleFixture.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

// What the frames drew, pixel by pixel, from the engine's own lists of
// points: the level each pixel was last drawn in and when.
class PictureModel {
public:
    PictureModel(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}

    // The GL's pixels of an opaque rectangle from (x, y), lower-left origin.
    void fill(std::int64_t x, std::int64_t y, int side, std::uint32_t level, std::uint32_t frame)
    {
        for (std::int64_t py = y; py < y + side; ++py)
            for (std::int64_t px = x; px < x + side; ++px)
                if (px >= 0 && py >= 0 && px < width_ && py < height_)
                    pixels_[std::size_t(height_ - 1 - py) * width_ + std::size_t(px)] = Pixel{level, frame, true};
    }
    // A point: a 2 x 2 square centred on its vertex, as a 2-pixel point.
    void point(const PixelPoint& p, std::uint32_t level, std::uint32_t frame)
    {
        fill(std::int64_t{p.column} - 1, std::int64_t{p.row} - 1, 2, level, frame);
    }
    // One frame of a view, read back from its engine (the frame already drawn).
    void frameOf(const TesmoraView& view, std::uint32_t frame)
    {
        if (view.trailType == 1) {
            const MarkerCorner m = view.mapping().markerCorner(view.x, view.y);
            fill(m.px, m.py, 5, 0xffffff, frame);
        }
        for (const PixelPoint& p : view.fractal->erasedPoints())
            point(p, 0, frame);
        const std::uint32_t word = view.fractal->frameColorWord(frame);
        const auto level = [](std::uint32_t b) { return (b * 255 + 128) >> 8; };
        const std::uint32_t colour = level(word >> 24) << 16 | level((word >> 16) & 255) << 8 | level((word >> 8) & 255);
        for (const PixelPoint& p : view.fractal->framePoints())
            point(p, colour, frame);
    }

    // Channel c (0 red, 1 green, 2 blue) of a pixel at frame f under a veil
    // of length L (0: none), as a real number.
    double expected(int x, int y, int channel, std::uint32_t frame, std::uint32_t length) const
    {
        const Pixel& p = pixels_[std::size_t(y) * width_ + std::size_t(x)];
        const double level = (p.level >> (16 - 8 * channel)) & 255;
        if (!p.drawn || length == 0)
            return level;
        return level * std::pow(1.0 - 1.0 / length, double(frame - p.frame));
    }
    std::optional<std::uint32_t> lastDrawn(int x, int y) const
    {
        const Pixel& p = pixels_[std::size_t(y) * width_ + std::size_t(x)];
        if (!p.drawn || p.level == 0)
            return std::nullopt;
        return p.frame;
    }

private:
    struct Pixel {
        std::uint32_t level = 0;
        std::uint32_t frame = 0;
        bool drawn = false;
    };
    int width_;
    int height_;
    std::vector<Pixel> pixels_;
};

struct Held {
    std::size_t lit = 0;       // samples the model has above half a level
    std::size_t offByMore = 0; // samples more than `tolerance` off
    int worst = 0;
    std::size_t litTooLong = 0;  // pixels lit past L ln 512 + 2 frames
};

class ExactPictureTest : public ModuleTest {
protected:
    std::unique_ptr<TesmoraView> viewOf(std::int32_t trailType, std::int32_t length, std::int32_t path, int width,
                                        int height, PictureRenderer renderer, std::uint32_t seed = 5)
    {
        storeSettings("Beta 1", trailType, length, path, 3);
        srandom(seed);
        auto view = makeView(width, height, false, renderer);
        view->startAnimation();
        return view;
    }

    // The shown picture against the model at `frame`, every pixel.
    static Held hold(const std::vector<std::uint8_t>& shown, const PictureModel& model, int width, int height,
                     std::uint32_t frame, std::uint32_t length, int tolerance)
    {
        Held held;
        const double black = length * std::log(512.0) + 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool lit = false;
                for (int c = 0; c < 3; ++c) {
                    const double want = model.expected(x, y, c, frame, length);
                    const int got = shown[(std::size_t(y) * width + x) * 4 + c];
                    lit |= got != 0;
                    if (want < 0.5 && got == 0)
                        continue;
                    ++held.lit;
                    const int off = int(std::abs(got - want) + 0.5);
                    held.worst = std::max(held.worst, off);
                    held.offByMore += off > tolerance;
                }
                const auto last = model.lastDrawn(x, y);
                if (lit && last && length != 0 && frame - *last > black)
                    ++held.litTooLong;
            }
        return held;
    }
};

// Every frame of a run at 320 x 180, every pixel: within one level of
// K (1 - 1/L)^(f - a), and black L ln 512 + 2 frames after its last drawing
// at the latest, whatever the length (an 8-bit veil left 35% of lit samples
// more than 2 levels off at L = 20, 88% at L = 200).
TEST_F(ExactPictureTest, FadingTrailsKeepTheExactVeilDownToBlack)
{
    struct Case {
        std::int32_t length;
        std::uint32_t frames;
        PictureRenderer renderer;
    };
    const Case cases[] = {
        {1, 60, PictureRenderer::Memory},   {3, 120, PictureRenderer::Memory},
        {20, 400, PictureRenderer::Memory}, {200, 400, PictureRenderer::Memory},
        {1000, 200, PictureRenderer::Memory}, {20, 150, PictureRenderer::GL},
        {200, 150, PictureRenderer::GL},
    };
    constexpr int kWidth = 320, kHeight = 180;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length
                                        << (c.renderer == PictureRenderer::GL ? ", GL" : ", memory"));
        auto view = viewOf(1, c.length, 0, kWidth, kHeight, c.renderer);
        PictureModel model(kWidth, kHeight);
        Held all;
        for (std::uint32_t frame = 0; frame < c.frames; ++frame) {
            view->animateOneFrame();
            model.frameOf(*view, frame);
            const Held held = hold(surfaceOf(*view).readPixels(), model, kWidth, kHeight, frame, c.length, 1);
            all.lit += held.lit;
            all.offByMore += held.offByMore;
            all.worst = std::max(all.worst, held.worst);
            all.litTooLong += held.litTooLong;
        }
        // What the run held, for a report (--gtest_output=xml).
        const std::string run = std::to_string(c.length) + (c.renderer == PictureRenderer::GL ? " GL" : " memory");
        RecordProperty("lit samples, length " + run, std::to_string(all.lit));
        RecordProperty("worst level off, length " + run, all.worst);
        EXPECT_GT(all.lit, 0u);
        EXPECT_EQ(all.offByMore, 0u) << "worst " << all.worst;
        EXPECT_EQ(all.litTooLong, 0u);
    }
}

// With the set standing still in the dark (c at NaN: no orbit, the marker
// far outside), a picture goes to black and stays there.
TEST_F(ExactPictureTest, AnUndrawnPictureIsBlackWithinLLn512PlusTwoFrames)
{
    for (std::int32_t length : {1, 20, 200, 1000}) {
        for (PictureRenderer renderer : {PictureRenderer::Memory, PictureRenderer::GL}) {
            SCOPED_TRACE(testing::Message() << "length " << length);
            storeSettings("Beta 1", 1, length, 2, 2);
            srandom(11);
            auto view = makeView(96, 64, false, renderer);
            view->startAnimation();
            view->x = 0.3f;
            view->y = 0.5f;
            view->frameNum = 1000;
            view->animateOneFrame();
            ASSERT_GT(litPixels(*view), 0u);
            view->x = NAN;
            view->y = NAN;
            const auto bound = static_cast<std::uint32_t>(length * std::log(512.0) + 2);
            std::uint32_t frames = 0;
            while (litPixels(*view) != 0 && frames <= bound) {
                view->animateOneFrame();
                ++frames;
            }
            EXPECT_LE(frames, bound);
            for (int i = 0; i < 3; ++i)
                view->animateOneFrame();
            EXPECT_EQ(litPixels(*view), 0u);
        }
    }
}

// Erased trails: the picture is what the points drew and erased, with the
// white marker over it where c is now and nowhere else. c = i lies on its
// own Julia set (a dendrite), so the set is drawn under the marker; then c
// walks away, and where the marker stood the set shows again.
TEST_F(ExactPictureTest, TheMarkerOverErasedTrailsLeavesTheSetWhole)
{
    constexpr int kWidth = 320, kHeight = 180;
    for (PictureRenderer renderer : {PictureRenderer::Memory, PictureRenderer::GL}) {
        SCOPED_TRACE(renderer == PictureRenderer::GL ? "GL" : "memory");
        auto view = viewOf(0, 20, 2, kWidth, kHeight, renderer);
        view->x = 0.0f;
        view->y = 1.0f;
        PictureModel model(kWidth, kHeight);
        std::size_t underMarker = 0;
        for (std::uint32_t frame = 0; frame < 120; ++frame) {
            if (frame == 60)
                view->pathType = 0;
            view->animateOneFrame();
            model.frameOf(*view, frame);
            const auto shown = surfaceOf(*view).readPixels();
            const MarkerCorner m = view->mapping().markerCorner(view->x, view->y);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int fromBottom = kHeight - 1 - y;
                    const bool marker = x >= m.px && x < m.px + 5 && fromBottom >= m.py && fromBottom < m.py + 5;
                    underMarker += marker && model.expected(x, y, 0, frame, 0) + model.expected(x, y, 1, frame, 0) > 0;
                    for (int c = 0; c < 3; ++c) {
                        const int got = shown[(std::size_t(y) * kWidth + x) * 4 + c];
                        const int want = marker ? 255 : int(model.expected(x, y, c, frame, 0));
                        ASSERT_EQ(got, want) << "frame " << frame << " at " << x << "," << y;
                    }
                }
        }
        EXPECT_GT(underMarker, 0u);
    }
}

// A resize begins a black picture: nothing of the old one shows at the old
// scale, only what the frames after it draw.
TEST_F(ExactPictureTest, AResizeLeavesNoGhost)
{
    for (std::int32_t trailType : {0, 1, 2}) {
        for (PictureRenderer renderer : {PictureRenderer::Memory, PictureRenderer::GL}) {
            SCOPED_TRACE(testing::Message() << "trail type " << trailType);
            auto view = viewOf(trailType, 200, 0, 320, 180, renderer);
            for (int frame = 0; frame < 60; ++frame)
                view->animateOneFrame();
            ASSERT_GT(litPixels(*view), 1000u);
            view->setFrameSize(Size{400, 240});
            view->x = NAN;
            view->y = NAN;
            view->pathType = 2;
            view->animateOneFrame();
            EXPECT_EQ(litPixels(*view), 0u);
            EXPECT_EQ(surfaceOf(*view).pixelWidth(), 400);
        }
    }
}

// The view's memory and the GL's float framebuffer show one picture, within
// a level (the GL keeps b/256 exactly and rounds once, the memory keeps the
// level it rounded to), for 500 frames of either trail, either proportions,
// with a resize and a change of length on the way.
TEST_F(ExactPictureTest, MemoryAndGLShowTheSamePicture)
{
    struct Case {
        std::int32_t trailType;
        std::int32_t length;
        std::uint32_t proportions;
    };
    const Case cases[] = {{1, 20, 0}, {1, 200, 1}, {0, 20, 1}, {0, 5, 0}, {2, 20, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "trail " << c.trailType << " length " << c.length << " proportions "
                                        << c.proportions);
        auto memory = viewOf(c.trailType, c.length, 0, 320, 180, PictureRenderer::Memory);
        auto gl = viewOf(c.trailType, c.length, 0, 320, 180, PictureRenderer::GL);
        int worst = 0;
        for (std::uint32_t frame = 1; frame <= 500; ++frame) {
            for (TesmoraView* view : {memory.get(), gl.get()}) {
                if (frame == 1)
                    view->proportions = c.proportions;
                if (frame == 200)
                    view->setFrameSize(Size{200, 260});
                if (frame == 350 && c.trailType == 1)
                    view->trailLength = 7;
                srandom(frame);
                view->animateOneFrame();
            }
            if (frame % 10 == 0)
                worst = std::max(worst, largestDifference(surfaceOf(*memory).readPixels(), surfaceOf(*gl).readPixels()));
        }
        EXPECT_LE(worst, 1);
    }
}

}  // namespace
