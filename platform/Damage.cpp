// SPDX-License-Identifier: MIT
#include "Damage.h"

#include <algorithm>
#include <cmath>

namespace {

// A coordinate in pixels, clamped to [0, limit]; NaN counts as 0.
int pixelEdge(double units, double ratio, int limit, bool up)
{
    // Lower edges round down and upper edges round up, so a rectangle only grows: at ratio 2, x
    // from 10.3 to 15.5 becomes pixels 20 to 31.
    const double pixels = up ? std::ceil(units * ratio) : std::floor(units * ratio);
    // The negated test also catches NaN, which fails every comparison, and clamps negative edges
    // to 0.
    if (!(pixels > 0.0))
        return 0;
    // Comparing as a double before the cast keeps a huge product from overflowing int.
    return pixels >= limit ? limit : static_cast<int>(pixels);
}

long long areaOf(const PixelRect& r) { return static_cast<long long>(r.width) * r.height; }

PixelRect boundingBox(const PixelRect& a, const PixelRect& b)
{
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return PixelRect{x, y, std::max(a.x + a.width, b.x + b.width) - x, std::max(a.y + a.height, b.y + b.height) - y};
}

// Joins the pair whose bounding box adds the fewest pixels, as long as that
// is fewer than a call is worth. A few dozen rectangles at most: the
// quadratic search is nothing beside one call.
void joinNeighbours(std::vector<PixelRect>* rects)
{
    // Each pass joins at most one pair and shortens the list by one, so the loop ends after at
    // most size - 1 passes.
    while (rects->size() > 1) {
        // Starting at the threshold means only a pair that adds strictly fewer pixels is chosen.
        // Overlapping pairs count their overlap twice and so add a negative number, which puts
        // them first: {0,0,10,10} and {5,0,10,10} give a 15 x 10 box, 150 - 100 - 100 = -50.
        long long fewest = Damage::kPixelsPerCall;
        std::size_t first = 0, second = 0;
        for (std::size_t i = 0; i < rects->size(); ++i)
            for (std::size_t j = i + 1; j < rects->size(); ++j) {
                const PixelRect& a = (*rects)[i];
                const PixelRect& b = (*rects)[j];
                const long long added = areaOf(boundingBox(a, b)) - areaOf(a) - areaOf(b);
                if (added < fewest) {
                    fewest = added;
                    first = i;
                    second = j;
                }
            }
        // j is always greater than i once a pair is chosen, so equal indices mean no pair added
        // fewer pixels than the threshold.
        if (first == second)
            return;
        (*rects)[first] = boundingBox((*rects)[first], (*rects)[second]);
        // second is above first, so erasing it leaves the joined box at its index.
        rects->erase(rects->begin() + static_cast<std::ptrdiff_t>(second));
    }
}

}  // namespace

std::vector<PixelRect> Damage::take(int width, int height, double ratio)
{
    std::vector<PixelRect> rects;
    // The flag is read and reset before the loop, so it lasts for exactly one take.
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
    // The list is cleared on every path, whole or not, so each mark comes out of one take only.
    marked_.clear();
    if (whole) {
        rects.clear();
        // A buffer with no pixels yields an empty list rather than a zero-sized rectangle.
        if (width > 0 && height > 0)
            rects.push_back(PixelRect{0, 0, width, height});
        return rects;
    }
    joinNeighbours(&rects);
    return rects;
}
