// SPDX-License-Identifier: MIT
#pragma once

#include "Geometry.h"
#include "Julia.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

// What each frame changes in the picture, in square tiles: the frame that
// last drew light into each tile, and the tiles the current frame changed.
//
// The view keeps two. Tiles of 64 x 64 units say where fading need go (the
// tiles that can still hold a non-black pixel) and what a frame must show:
// on a 1920 x 1080 run with fading trails of 20 frames a quarter to a third
// of them are lit at a time, and with erased trails a frame changes a tenth
// of them; fading and showing only those costs that fraction of doing the
// whole view. Cells of 8 x 8 say where every pixel has been left alone long
// enough to have stalled (FadeSchedule.h); their size is a trade: in a
// run at length 200 about half the stalled pixels lie in a 64 x 64 tile
// drawn in since, a seventh in such a cell, each cell a quad to draw.
class TileGrid {
public:
    // `side` is a power of two: finding a point's tile is then a shift,
    // for the 16384 points of a frame.
    explicit TileGrid(int side) : side_(side), shift_(std::countr_zero(static_cast<unsigned>(side))) {}

    int side() const { return side_; }

    // A grid for a view of `size`. With `black` the picture is known to be
    // black; otherwise it may hold anything, and every tile counts as lit
    // just now (a resized view, a new trail setting).
    void reset(Size size, bool black);
    // Every tile counts as lit just now and changed by this frame.
    void lightAll();

    // Starts a frame: nothing is changed yet.
    void beginFrame()
    {
        ++frame_;
        std::fill(changed_.begin(), changed_.end(), false);
    }

    // Marks the tiles that points drawn at these vertices touch; with `lit`
    // they drew light (the frame's points), otherwise black (erased
    // points). A point is taken as up to 3 pixels wide around its vertex, a
    // plain or smoothed point of the sizes the view draws and a margin.
    void touchPoints(std::span<const Julia::PixelPoint> points, bool lit);
    // The same for a square of `side` units whose lower-left corner is (x, y).
    void touchSquare(std::int32_t x, std::int32_t y, std::int32_t side, bool lit);

    // The tiles whose last light is at least `youngest` and at most
    // `oldest` frames old (0: this frame), as few rectangles, clipped to the
    // view; they count as changed.
    const std::vector<Rect>& litAged(std::uint64_t youngest, std::uint64_t oldest);
    // The tiles changed by this frame, as few rectangles, clipped to the view.
    const std::vector<Rect>& changed();

    Size size() const { return size_; }

private:
    void touch(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, bool lit);
    void mark(std::size_t tile, bool lit)
    {
        changed_[tile] = true;
        if (lit)
            litAt_[tile] = frame_ + 1;
    }
    // Runs of marked tiles along each row, each joined with the same run of
    // the row below.
    void rectanglesOf(const std::vector<bool>& marked);

    int side_;
    int shift_;
    Size size_;
    int columns_ = 0;
    int rows_ = 0;
    std::int64_t lastColumn_ = -1;  // the view's last pixel column and row
    std::int64_t lastRow_ = -1;
    std::uint64_t frame_ = 0;
    std::vector<std::uint64_t> litAt_;  // frame + 1 of the last light; 0: never
    std::vector<bool> changed_;
    std::vector<bool> marked_;
    std::vector<Rect> rects_;
    std::vector<std::size_t> open_;  // rects_ of the row below, by run
    std::vector<std::size_t> nowOpen_;
};
