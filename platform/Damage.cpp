// SPDX-License-Identifier: MIT
#include "Damage.h"

#include <algorithm>
#include <cmath>

namespace {

// A coordinate in pixels, clamped to [0, limit]; NaN counts as 0.
int pixelEdge(double units, double ratio, int limit, bool up)
{
    const double pixels = up ? std::ceil(units * ratio) : std::floor(units * ratio);
    if (!(pixels > 0.0))
        return 0;
    return pixels >= limit ? limit : static_cast<int>(pixels);
}

}  // namespace

std::vector<PixelRect> Damage::take(int width, int height, double ratio)
{
    std::vector<PixelRect> rects;
    const bool whole = whole_ || marked_.empty();
    whole_ = false;
    for (const Rect& r : marked_) {
        const double x0 = r.origin.x, y0 = r.origin.y;
        const int left = pixelEdge(x0, ratio, width, false);
        const int right = pixelEdge(x0 + r.size.width, ratio, width, true);
        const int bottom = pixelEdge(y0, ratio, height, false);
        const int top = pixelEdge(y0 + r.size.height, ratio, height, true);
        if (left < right && bottom < top)
            rects.push_back(PixelRect{left, bottom, right - left, top - bottom});
    }
    marked_.clear();
    if (whole) {
        rects.clear();
        if (width > 0 && height > 0)
            rects.push_back(PixelRect{0, 0, width, height});
        return rects;
    }
    if (rects.size() > kMostRects) {
        PixelRect box = rects.front();
        int right = box.x + box.width, top = box.y + box.height;
        for (const PixelRect& r : rects) {
            box.x = std::min(box.x, r.x);
            box.y = std::min(box.y, r.y);
            right = std::max(right, r.x + r.width);
            top = std::max(top, r.y + r.height);
        }
        box.width = right - box.x;
        box.height = top - box.y;
        rects.assign(1, box);
    }
    return rects;
}
