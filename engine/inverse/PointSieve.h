// SPDX-License-Identifier: MIT
#pragma once

#include "PixelPoint.h"

#include <cstdint>
#include <span>
#include <vector>

// The part of a frame's points worth sending to the GL when every point is
// an opaque square that depends only on its vertex (plain points, drawn
// without blending or with an alpha of 1): a position drawn twice in one
// colour is drawn once, and an erase point whose position a frame point
// takes again is painted over by that point anyway. What is left paints
// the same pixels in the same colours, in the same order of passes.
//
// At 1920 x 1080 the 8188 points of a frame fall on about 900 positions,
// and all but about 900 of the 8192 erased ones are gone that way too: a
// tenth of the points is left to draw, for a few tens of microseconds of
// sifting through one bit a vertex position.
class PointSieve {
public:
    // Sifts one frame: `erased`, painted black first, then `drawn`. Only
    // vertices from (0, 0) to (width, height), and at most 8191 a side, are
    // sifted; any other is kept as it is.
    void sift(std::span<const PixelPoint> erased, std::span<const PixelPoint> drawn, std::uint32_t width,
              std::uint32_t height);

    // The points left of the last sift, each pass in its own order.
    std::span<const PixelPoint> erased() const { return {erased_.data(), erasedCount_}; }
    std::span<const PixelPoint> drawn() const { return {drawn_.data(), drawnCount_}; }

private:
    // Whether p is sifted, and its bit.
    bool inside(PixelPoint p) const
    {
        return p.column >= 0 && p.row >= 0 && p.column <= width_ && p.row <= height_;
    }
    std::size_t bitOf(PixelPoint p) const
    {
        return static_cast<std::size_t>(p.row) * (static_cast<std::size_t>(width_) + 1) +
               static_cast<std::size_t>(p.column);
    }
    // Copies to `kept` each point whose position has not been kept yet,
    // and says how many.
    std::size_t keepFirsts(std::span<const PixelPoint> points, std::vector<PixelPoint>& kept);
    void forget(std::span<const PixelPoint> kept);

    std::int32_t width_ = -1;
    std::int32_t height_ = -1;
    // One bit a position, all clear between sifts: each sift clears what
    // it set through the points it kept.
    std::vector<std::uint64_t> seen_;
    std::vector<PixelPoint> erased_;
    std::vector<PixelPoint> drawn_;
    std::size_t erasedCount_ = 0;
    std::size_t drawnCount_ = 0;
};
