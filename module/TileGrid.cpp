// SPDX-License-Identifier: MIT
#include "TileGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// A point's vertex lies on a pixel corner; a 2-pixel point covers the two
// pixels on either side of it, and a smoothed one no more than its size.
constexpr std::int64_t kPointBefore = 2;
constexpr std::int64_t kPointAfter = 1;

// The grid covers at most 4194304 units a side (65536 tiles), far more than
// any view.
int tilesAcross(float extent)
{
    if (!(extent > 0.0f))
        return 0;
    return static_cast<int>(std::min(std::ceil(static_cast<double>(extent) / TileGrid::kTile), 65536.0));
}

}  // namespace

void TileGrid::reset(Size size, bool black)
{
    size_ = size;
    columns_ = tilesAcross(size.width);
    rows_ = tilesAcross(size.height);
    lastColumn_ = static_cast<std::int64_t>(std::ceil(std::min(size.width, 4194304.0f))) - 1;
    lastRow_ = static_cast<std::int64_t>(std::ceil(std::min(size.height, 4194304.0f))) - 1;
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
    const int c0 = static_cast<int>(std::max<std::int64_t>(x0, 0) / kTile);
    const int c1 = static_cast<int>(std::min(x1, right) / kTile);
    const int r0 = static_cast<int>(std::max<std::int64_t>(y0, 0) / kTile);
    const int r1 = static_cast<int>(std::min(y1, top) / kTile);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const std::size_t tile = static_cast<std::size_t>(r) * columns_ + c;
            changed_[tile] = true;
            if (lit)
                litAt_[tile] = frame_ + 1;
        }
}

void TileGrid::touchPoints(std::span<const Julia::PixelPoint> points, bool lit)
{
    for (const Julia::PixelPoint& p : points)
        touch(std::int64_t{p.column} - kPointBefore, std::int64_t{p.row} - kPointBefore,
              std::int64_t{p.column} + kPointAfter, std::int64_t{p.row} + kPointAfter, lit);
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
    for (int r = 0; r < rows_; ++r) {
        const float y = static_cast<float>(r) * kTile;
        const float height = std::min<float>(kTile, size_.height - y);
        for (int c = 0; c < columns_;) {
            if (!marked[static_cast<std::size_t>(r) * columns_ + c]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns_ && marked[static_cast<std::size_t>(r) * columns_ + c])
                ++c;
            const float x = static_cast<float>(first) * kTile;
            const float width = std::min<float>(static_cast<float>(c - first) * kTile, size_.width - x);
            // The same run in the row below grows instead of a new rect.
            bool joined = false;
            for (Rect& below : rects_) {
                if (below.origin.x == x && below.size.width == width && below.origin.y + below.size.height == y) {
                    below.size.height += height;
                    joined = true;
                    break;
                }
            }
            if (!joined)
                rects_.push_back(Rect{Point{x, y}, Size{width, height}});
        }
    }
}
