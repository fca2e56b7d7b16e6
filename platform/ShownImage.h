// SPDX-License-Identifier: MIT
#pragma once

#include "PixelRect.h"
#include "RasterFrame.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <optional>
#include <span>
#include <cstdint>
#include <vector>

// Keeps what a display shows in step with a picture kept in memory, at the
// cost of what changed: a surface hands it each frame (add), and when the
// display can take a new picture it brings the display's image up to date
// (apply) and learns which rectangles to send.
//
// Small images stand over the picture without being part of it (the
// marker over erased trails, the frames-per-second box): each is drawn
// whole at every apply, and where one stood the picture is shown again.
//
// What is sent costs the display server per request and per pixel, in
// proportions that differ by server (Sending): the changed runs are
// gathered into tiles, the tiles of a row into spans, a gap sent along
// while it holds fewer than pixelsPerRequest pixels, and, where a
// rectangle costs more than its pixels, the spans of neighbouring rows
// into one rectangle while that adds fewer than pixelsPerRequest pixels.
class ShownImage {
public:
    enum Overlay { kViewOverlay, kHostOverlay, kOverlays };
    struct Sending {
        int tileWidth;
        int tileHeight;
        long long pixelsPerRequest;
        bool joinRows;
    };
    // An X server copies what it is sent from shared memory: pixels cost.
    // An erased frame at 1920x1080 changes some 1800 squares of 2 x 2
    // pixels; 64 x 16 tiles in rows joined sent some 280 000 pixels in 30
    // requests, and Xvfb spent 0.43 ms a frame copying them; 32 x 8 tiles
    // in spans send some 120 000 in 120, for about 0.25 ms
    // (bench/window-share.sh).
    static constexpr Sending kFewPixels{32, 8, 1024, false};
    // A Wayland compositor repaints each damaged rectangle of its output
    // apart: rectangles cost. The spans of 32 x 8 tiles took sway (pixman)
    // from 0.7% to 2.0% of a core, erased, at 1920x1080.
    static constexpr Sending kFewRectangles{64, 16, 65536, true};

    explicit ShownImage(Sending sending = kFewPixels) : sending_(sending) {}

    // Takes a frame's changes; its pixels must stay valid until apply().
    // Where the display reads the picture itself (apply() without a
    // target) nothing is copied, and only the tiles the changes fall in are
    // kept: a fading frame changes some 35 000 runs, and the list of them
    // the copy needs was a tenth of such a frame's time.
    void add(const RasterFrame& frame, bool copied = true);
    // The image of `slot` with its top-left corner at `at` (device pixels,
    // top-left origin), shown from the next apply(); a null image takes it
    // away.
    void setOverlay(Overlay slot, QImage image, QPoint at);
    // Shows everything again at the next apply() (the display lost it).
    void addWhole() { whole_ = true; }
    bool pending() const { return whole_ || !runs_.empty() || tilesMarked_ || overlaysMoved_; }

    // Copies what changed since the last apply() into `target` (the
    // display's image, of the picture's size, 32 bits a pixel, `stride`
    // bytes a row), the overlays over it: all of it when `fresh` (its
    // content is unknown). The rectangles to send, top-left origin.
    //
    // With no target the display reads the picture itself: nothing is
    // copied, the rectangles are those of the picture to send again, and
    // the overlays (overlay()) are to be sent over them.
    std::vector<PixelRect> apply(std::uint8_t* target, std::ptrdiff_t stride, bool fresh);
    const QImage& overlay(Overlay slot) const { return overlays_[slot].image; }
    QPoint overlayCorner(Overlay slot) const { return overlays_[slot].at; }

    int width() const { return width_; }
    int height() const { return height_; }

private:
    struct Placed {
        QImage image;
        QPoint at;
    };
    void copyRect(PixelRect r, std::uint8_t* target, std::ptrdiff_t stride) const;
    void drawOverlay(const Placed& overlay, std::uint8_t* target, std::ptrdiff_t stride) const;
    PixelRect clipped(const Placed& overlay) const;
    std::vector<PixelRect> rectsOfTiles();
    void markTiles(std::span<const std::uint32_t> runs);
    std::uint8_t* tileRowOf(int row) { return &tiles_[static_cast<std::size_t>(row / sending_.tileHeight) * tileColumns_]; }
    // The spans of neighbouring rows joined while that adds fewer pixels
    // than a request is worth.
    std::vector<PixelRect> joinedRows(const std::vector<PixelRect>& spans) const;

    Sending sending_;

    const std::uint32_t* pixels_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    int tileColumns_ = 0;
    int tileRows_ = 0;
    bool whole_ = true;
    std::vector<std::uint32_t> runs_;
    std::vector<std::uint64_t> runSeen_;
    std::vector<std::uint8_t> tiles_;
    bool tilesMarked_ = false;
    std::vector<std::uint16_t> tileOfRun_;
    std::array<Placed, kOverlays> overlays_;
    std::array<PixelRect, kOverlays> shownOverlays_{};
    bool overlaysMoved_ = false;
};
