// SPDX-License-Identifier: MIT
#pragma once

#include "Geometry.h"

#include <vector>

// A rectangle of a buffer in device pixels, origin at the lower-left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The parts of a surface's picture marked as changed since it was last
// shown (GLChildSurface::addDamage), for the surface to show them.
class Damage {
public:
    // Each show call copies its rectangles one by one; past this many the
    // bounding box is one copy and costs less than the calls.
    static constexpr std::size_t kMostRects = 24;

    void add(Rect changed) { marked_.push_back(changed); }
    // Marks the whole picture, whatever else is marked.
    void addWhole() { whole_ = true; }

    // The marked rectangles in the pixels of a width x height buffer at
    // `ratio` pixels per view unit: grown outwards to whole pixels, clipped
    // to the buffer, the empty ones dropped; their bounding box when there
    // are more than kMostRects; the whole buffer when nothing was marked.
    // Forgets them.
    std::vector<PixelRect> take(int width, int height, double ratio);

private:
    std::vector<Rect> marked_;
    bool whole_ = false;
};
