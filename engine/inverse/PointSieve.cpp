// SPDX-License-Identifier: MIT
#include "PointSieve.h"

#include <algorithm>

namespace {

// Views up to 8191 pixels a side are sifted whole, in at most 8 MB of bits;
// a larger one only in that corner, the rest drawn as it is.
constexpr std::uint32_t kWidestSifted = 8191;

}  // namespace

std::size_t PointSieve::keepFirsts(std::span<const PixelPoint> points, std::vector<PixelPoint>& kept)
{
    if (kept.size() < points.size())
        kept.resize(points.size());
    // Every point is written; only a kept one moves the end on.
    PixelPoint* end = kept.data();
    // The bits of a frame are some 260 kB, out of the caches by the next
    // frame: those of the points some way ahead are fetched meanwhile.
    constexpr std::size_t kAhead = 32;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i + kAhead < points.size() && inside(points[i + kAhead]))
            __builtin_prefetch(&seen_[bitOf(points[i + kAhead]) >> 6], 1);
        const PixelPoint& p = points[i];
        *end = p;
        if (!inside(p)) {
            ++end;
            continue;
        }
        const std::size_t bit = bitOf(p);
        std::uint64_t& word = seen_[bit >> 6];
        const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
        end += (word & mask) == 0;
        word |= mask;
    }
    return static_cast<std::size_t>(end - kept.data());
}

void PointSieve::forget(std::span<const PixelPoint> kept)
{
    // Every bit set is a kept point's: clearing their words clears all.
    for (const PixelPoint& p : kept)
        if (inside(p))
            seen_[bitOf(p) >> 6] = 0;
}

void PointSieve::sift(std::span<const PixelPoint> erased, std::span<const PixelPoint> drawn, std::uint32_t width,
                      std::uint32_t height)
{
    width = std::min<std::uint32_t>(width, kWidestSifted);
    height = std::min<std::uint32_t>(height, kWidestSifted);
    if (static_cast<std::int32_t>(width) != width_ || static_cast<std::int32_t>(height) != height_) {
        width_ = static_cast<std::int32_t>(width);
        height_ = static_cast<std::int32_t>(height);
        const std::size_t bits = (static_cast<std::size_t>(width_) + 1) * (static_cast<std::size_t>(height_) + 1);
        seen_.assign((bits + 63) / 64, 0);
    }
    // The frame's points first: an erase point then meets the positions
    // they take as taken.
    drawnCount_ = keepFirsts(drawn, drawn_);
    erasedCount_ = keepFirsts(erased, erased_);
    forget(this->drawn());
    forget(this->erased());
}
