// SPDX-License-Identifier: MIT
#include "TileGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// A point's vertex lies on a pixel corner; a 2-pixel point covers the two
// pixels on either side of it, and a smoothed one no more than its size.
constexpr std::int64_t kPointBefore = 2;
constexpr std::int64_t kPointAfter = 1;

// The grid covers at most 4194304 units a side, far more than any view.
constexpr float kWidest = 4194304.0f;

int tilesAcross(float extent, int side)
{
    if (!(extent > 0.0f))
        return 0;
    return static_cast<int>(std::ceil(static_cast<double>(std::min(extent, kWidest)) / side));
}

}  // namespace

void TileGrid::reset(Size size, bool black)
{
    size_ = size;
    columns_ = tilesAcross(size.width, side_);
    rows_ = tilesAcross(size.height, side_);
    lastColumn_ = columns_ == 0 ? -1 : static_cast<std::int64_t>(std::ceil(std::min(size.width, kWidest))) - 1;
    lastRow_ = rows_ == 0 ? -1 : static_cast<std::int64_t>(std::ceil(std::min(size.height, kWidest))) - 1;
    const std::size_t tiles = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    litAt_.assign(tiles, 0);
    changed_.assign(tiles, false);
    marked_.assign(tiles, false);
    if (!black)
        lightAll();
}

void TileGrid::lightAll()
{
    std::fill(litAt_.begin(), litAt_.end(), frame_ + 1);
    std::fill(changed_.begin(), changed_.end(), true);
}

void TileGrid::touch(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, bool lit)
{
    // Inclusive pixel bounds, clipped to the view.
    const std::int64_t right = lastColumn_;
    const std::int64_t top = lastRow_;
    if (columns_ == 0 || rows_ == 0 || x1 < 0 || y1 < 0 || x0 > right || y0 > top)
        return;
    const int c0 = static_cast<int>(std::max<std::int64_t>(x0, 0) >> shift_);
    const int c1 = static_cast<int>(std::min(x1, right) >> shift_);
    const int r0 = static_cast<int>(std::max<std::int64_t>(y0, 0) >> shift_);
    const int r1 = static_cast<int>(std::min(y1, top) >> shift_);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            mark(static_cast<std::size_t>(r) * columns_ + c, lit);
}

void TileGrid::touchPoints(std::span<const Julia::PixelPoint> points, bool lit)
{
    for (const Julia::PixelPoint& p : points) {
        const std::int64_t x0 = std::int64_t{p.column} - kPointBefore, x1 = std::int64_t{p.column} + kPointAfter;
        const std::int64_t y0 = std::int64_t{p.row} - kPointBefore, y1 = std::int64_t{p.row} + kPointAfter;
        // Most points lie inside the view, in one tile.
        if (x0 >= 0 && y0 >= 0 && x1 <= lastColumn_ && y1 <= lastRow_ && (x0 >> shift_) == (x1 >> shift_) &&
            (y0 >> shift_) == (y1 >> shift_)) {
            mark(static_cast<std::size_t>(y0 >> shift_) * columns_ + static_cast<std::size_t>(x0 >> shift_), lit);
            continue;
        }
        touch(x0, y0, x1, y1, lit);
    }
}

void TileGrid::touchSquare(std::int32_t x, std::int32_t y, std::int32_t side, bool lit)
{
    // Pixels x to x + side - 1, and one more on either side.
    touch(std::int64_t{x} - 1, std::int64_t{y} - 1, std::int64_t{x} + side, std::int64_t{y} + side, lit);
}

const std::vector<Rect>& TileGrid::litAged(std::uint64_t youngest, std::uint64_t oldest)
{
    for (std::size_t tile = 0; tile < litAt_.size(); ++tile) {
        // litAt_ - 1 is the frame of the last light.
        const std::uint64_t age = frame_ + 1 - litAt_[tile];
        const bool chosen = litAt_[tile] != 0 && age >= youngest && age <= oldest;
        marked_[tile] = chosen;
        if (chosen)
            changed_[tile] = true;
    }
    rectanglesOf(marked_);
    return rects_;
}

const std::vector<Rect>& TileGrid::changed()
{
    rectanglesOf(changed_);
    return rects_;
}

void TileGrid::rectanglesOf(const std::vector<bool>& marked)
{
    rects_.clear();
    open_.clear();
    for (int r = 0; r < rows_; ++r) {
        const float y = static_cast<float>(r) * side_;
        const float height = std::min(static_cast<float>(side_), size_.height - y);
        nowOpen_.clear();
        // The runs of the row below, left to right, are met in the same
        // order as this row's: one pass pairs those that match.
        std::size_t below = 0;
        for (int c = 0; c < columns_;) {
            if (!marked[static_cast<std::size_t>(r) * columns_ + c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns_ && marked[static_cast<std::size_t>(r) * columns_ + c])
                ++c;
            const float x = static_cast<float>(first) * side_;
            const float width = std::min(static_cast<float>(c - first) * side_, size_.width - x);
            while (below < open_.size() && rects_[open_[below]].origin.x < x)
                ++below;
            if (below < open_.size() && rects_[open_[below]].origin.x == x && rects_[open_[below]].size.width == width) {
                rects_[open_[below]].size.height += height;
                nowOpen_.push_back(open_[below]);
            } else {
                nowOpen_.push_back(rects_.size());
                rects_.push_back(Rect{Point{x, y}, Size{width, height}});
            }
        }
        std::swap(open_, nowOpen_);
    }
}
