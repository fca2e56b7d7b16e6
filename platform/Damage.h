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
    // Showing a rectangle costs a call and its pixels: with Mesa's software
    // GLX under Xvfb about 35 us of program and server time a call (23 and
    // 12) against 0.19 ns a pixel in the server, so a call is worth some
    // 180000 pixels. Two rectangles are shown as their bounding box when
    // that adds fewer pixels than this.
    static constexpr long long kPixelsPerCall = 131072;

    void add(Rect changed) { marked_.push_back(changed); }
    // Marks the whole picture, whatever else is marked.
    void addWhole() { whole_ = true; }

    // The marked rectangles in the pixels of a width x height buffer at
    // `ratio` pixels per view unit: grown outwards to whole pixels, clipped
    // to the buffer, the empty ones dropped, and joined pairwise into
    // bounding boxes while that saves more than it adds (kPixelsPerCall);
    // the whole buffer when nothing was marked. Forgets them.
    std::vector<PixelRect> take(int width, int height, double ratio);

private:
    std::vector<Rect> marked_;
    bool whole_ = false;
};
