// SPDX-License-Identifier: MIT
#include "ShownImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

namespace {

// A picture of odd size (rows padded to whole runs) that random frames
// change here and there, with overlays that come, move and go: after each
// apply the display's image is the picture with the overlays over it, and
// every pixel that changed on the display lies in a rectangle sent. The
// display keeps an image of its own that apply() writes, or reads the
// picture itself: then it copies the rectangles sent from the picture and
// draws the overlays over them, as an X server sharing the picture does.
class ShownImageSendingTest : public ::testing::TestWithParam<std::tuple<ShownImage::Sending, bool>> {};

TEST_P(ShownImageSendingTest, TheDisplayFollowsThePictureThroughTheRectanglesSent)
{
    const bool inPlace = std::get<1>(GetParam());
    constexpr int kWidth = 203, kHeight = 77, kStride = 208;
    std::mt19937 random(5);
    std::vector<std::uint32_t> picture(std::size_t(kStride) * kHeight, 0xff000000u);
    std::vector<std::uint32_t> display(std::size_t(kWidth) * kHeight, 0xff123456u);
    const std::ptrdiff_t displayStride = kWidth * 4;
    ShownImage shown(std::get<0>(GetParam()));
    QImage marker(5, 5, QImage::Format_RGB32);
    marker.fill(Qt::white);
    QImage box(30, 12, QImage::Format_ARGB32);
    box.fill(Qt::black);

    for (int frame = 0; frame < 200; ++frame) {
        SCOPED_TRACE(frame);
        std::vector<std::uint32_t> changed;
        const int changes = frame == 0 ? 0 : int(random() % 40);
        for (int i = 0; i < changes; ++i) {
            const int row = int(random() % kHeight), x = int(random() % kWidth);
            picture[std::size_t(row) * kStride + x] = 0xff000000u | (random() & 0xffffff);
            changed.push_back(std::uint32_t((row * kStride + x) / RasterFrame::kRunLength));
        }
        RasterFrame f{picture.data(), kWidth, kHeight, kStride, frame == 0, changed};
        shown.add(f, !inPlace);
        const QPoint markerAt(int(random() % (kWidth + 10)) - 5, int(random() % (kHeight + 10)) - 5);
        if (frame % 7 == 3)
            shown.setOverlay(ShownImage::kViewOverlay, QImage(), QPoint());
        else
            shown.setOverlay(ShownImage::kViewOverlay, marker, markerAt);
        if (frame == 50)
            shown.setOverlay(ShownImage::kHostOverlay, box, QPoint(4, kHeight - 16));

        const std::vector<std::uint32_t> before = display;
        const auto rects = inPlace ? shown.apply(nullptr, 0, false)
                                   : shown.apply(reinterpret_cast<std::uint8_t*>(display.data()), displayStride,
                                                 frame == 0);
        if (inPlace) {
            for (const PixelRect& r : rects)
                for (int y = r.y; y < r.y + r.height; ++y)
                    for (int x = r.x; x < r.x + r.width; ++x)
                        display[std::size_t(y) * kWidth + x] = picture[std::size_t(y) * kStride + x];
            for (const auto slot : {ShownImage::kViewOverlay, ShownImage::kHostOverlay}) {
                const QImage& image = shown.overlay(slot);
                const QPoint at = shown.overlayCorner(slot);
                for (int y = std::max(0, at.y()); y < std::min(kHeight, at.y() + image.height()); ++y)
                    for (int x = std::max(0, at.x()); x < std::min(kWidth, at.x() + image.width()); ++x)
                        display[std::size_t(y) * kWidth + x] = image.pixel(x - at.x(), y - at.y());
            }
        }
        // At most two spans a row of tiles (a row of 7 tiles holds one gap
        // worth a request of its own), the overlays and where they stood.
        EXPECT_LE(rects.size(), 2u * 10 + 4);
        if (std::get<0>(GetParam()).joinRows) {
            EXPECT_LE(rects.size(), 8u);
        }
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint32_t want = picture[std::size_t(y) * kStride + x];
                const bool onMarker = frame % 7 != 3 && x >= markerAt.x() && x < markerAt.x() + 5 &&
                                      y >= markerAt.y() && y < markerAt.y() + 5;
                // The host's box over the view's marker.
                if (onMarker)
                    want = 0xffffffffu;
                if (frame >= 50 && x >= 4 && x < 34 && y >= kHeight - 16 && y < kHeight - 4)
                    want = 0xff000000u;
                const std::uint32_t got = display[std::size_t(y) * kWidth + x];
                ASSERT_EQ(got & 0xffffff, want & 0xffffff) << x << "," << y;
                if (got != before[std::size_t(y) * kWidth + x]) {
                    bool sent = false;
                    for (const PixelRect& r : rects)
                        sent |= x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                    ASSERT_TRUE(sent) << "changed but not sent: " << x << "," << y;
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Sendings, ShownImageSendingTest,
                         ::testing::Combine(::testing::Values(ShownImage::kFewPixels, ShownImage::kFewRectangles),
                                            ::testing::Bool()));

// Changes spread over a screen go out, where rectangles cost, in a few
// large ones, not one a row of tiles.
TEST(ShownImageTest, ScatteredChangesGoOutInFewRectanglesWhereRectanglesCost)
{
    constexpr int kWidth = 1920, kHeight = 1080;
    std::vector<std::uint32_t> picture(std::size_t(kWidth) * kHeight, 0xff000000u);
    std::vector<std::uint32_t> display(picture.size());
    ShownImage shown(ShownImage::kFewRectangles);
    shown.add(RasterFrame{picture.data(), kWidth, kHeight, kWidth, true, {}});
    shown.apply(reinterpret_cast<std::uint8_t*>(display.data()), kWidth * 4, true);
    std::mt19937 random(9);
    std::vector<std::uint32_t> changed;
    for (int i = 0; i < 3600; ++i) {
        const int x = 600 + int(random() % 700), y = 300 + int(random() % 500);
        changed.push_back(std::uint32_t((y * kWidth + x) / RasterFrame::kRunLength));
    }
    shown.add(RasterFrame{picture.data(), kWidth, kHeight, kWidth, false, changed});
    const auto rects = shown.apply(reinterpret_cast<std::uint8_t*>(display.data()), kWidth * 4, false);
    EXPECT_GE(rects.size(), 1u);
    EXPECT_LE(rects.size(), 4u);
}

// What is sent: the rows of tiles that changed, a gap along a row sent
// with them while it is smaller than a request's worth of pixels, and
// nothing when nothing changed.
TEST(ShownImageTest, ChangesGoOutAsSpansOfTilesAlongTheirRows)
{
    constexpr int kWidth = 1920, kHeight = 1080;
    constexpr ShownImage::Sending kSending = ShownImage::kFewPixels;
    constexpr int kTileW = kSending.tileWidth, kTileH = kSending.tileHeight;
    // The widest gap of whole tiles still sent along with its neighbours.
    constexpr int kJoinedGap = int(kSending.pixelsPerRequest / (kTileW * kTileH) - 1) * kTileW;
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> changes;  // x, y
        std::vector<PixelRect> sent;
    };
    const std::vector<Case> cases = {
        {"one pixel", {{100, 50}}, {{96, 48, kTileW, kTileH}}},
        {"the last column and row", {{kWidth - 1, kHeight - 1}},
         {{kWidth - kTileW, kHeight - kTileH, kTileW, kTileH}}},
        {"a small gap is sent along", {{0, 0}, {kTileW + kJoinedGap, 0}},
         {{0, 0, 2 * kTileW + kJoinedGap, kTileH}}},
        {"a wide gap is not", {{0, 0}, {2 * kTileW + kJoinedGap, 0}},
         {{0, 0, kTileW, kTileH}, {2 * kTileW + kJoinedGap, 0, kTileW, kTileH}}},
        {"rows apart", {{5, 5}, {5, 5 + kTileH}}, {{0, 0, kTileW, kTileH}, {0, kTileH, kTileW, kTileH}}},
        {"nothing", {}, {}},
    };
    std::vector<std::uint32_t> picture(std::size_t(kWidth) * kHeight, 0xff000000u);
    std::vector<std::uint32_t> display(picture.size());
    // The same whether the display keeps an image of its own or reads the
    // picture itself.
    for (const bool inPlace : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(inPlace ? "in place" : "copied");
        ShownImage shown(kSending);
        shown.add(RasterFrame{picture.data(), kWidth, kHeight, kWidth, true, {}}, !inPlace);
        shown.apply(inPlace ? nullptr : reinterpret_cast<std::uint8_t*>(display.data()), kWidth * 4, true);
        std::vector<std::uint32_t> changed;
        for (const auto& [x, y] : c.changes)
            changed.push_back(std::uint32_t((y * kWidth + x) / RasterFrame::kRunLength));
        shown.add(RasterFrame{picture.data(), kWidth, kHeight, kWidth, false, changed}, !inPlace);
        EXPECT_EQ(shown.pending(), !c.changes.empty());
        const auto rects =
            shown.apply(inPlace ? nullptr : reinterpret_cast<std::uint8_t*>(display.data()), kWidth * 4, false);
        ASSERT_EQ(rects.size(), c.sent.size());
        for (std::size_t i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].x, c.sent[i].x) << i;
            EXPECT_EQ(rects[i].y, c.sent[i].y) << i;
            EXPECT_EQ(rects[i].width, c.sent[i].width) << i;
            EXPECT_EQ(rects[i].height, c.sent[i].height) << i;
        }
    }
}

}  // namespace
