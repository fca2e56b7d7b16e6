// SPDX-License-Identifier: MIT
#include "BackwardStep.h"
#include "Canvas2D.h"
#include "Julia.h"
#include "Truncate.h"

#include <cstdlib>

namespace {

constexpr int kSeeds = 16;
constexpr int kStepsPerSeed = 64;
// The first half of each orbit is its burn-in and is not drawn.
constexpr int kFirstDrawnStep = 32;
constexpr float kMarkerSize = 5.0f;

}  // namespace

// Draws a 5 x 5 white marker at c. It then runs 16 random seeds for 64 backward steps each and
// fills one pixel for steps 32 to 63, giving 512 points in the frame colour.
void Julia::inverseJuliafWithSize(Size size, std::uint32_t frameNum, Canvas2D& canvas)
{
    const std::uint32_t W = truncateToUInt32(size.width);
    const std::uint32_t H = truncateToUInt32(size.height);
    // Plane width and height covered by one pixel; pixel uses these to turn plane coordinates into
    // a column and row.
    const float dx = xW / static_cast<float>(W);
    const float dy = yW / static_cast<float>(H);
    auto pixel = [&](float x, float y) {
        return Point{static_cast<float>(columnOf(x, dx)), static_cast<float>(rowOf(y, dy))};
    };

    const Point marker = pixel(c, ci);
    canvas.setColor(1.0f, 1.0f, 1.0f, 1.0f);
    canvas.fillRect(marker.x, marker.y, kMarkerSize, kMarkerSize);

    const Rgb color = frameColor(frameNum);
    canvas.setColor(color.red, color.green, color.blue, 1.0f);
    for (int seed = 0; seed < kSeeds; ++seed) {
        // Each coordinate is drawn uniformly from -2 to 2.
        float x = seedCoordinate(::random());
        float y = seedCoordinate(::random());
        for (int step = 0; step < kStepsPerSeed; ++step) {
            const ScalarPoint next = scalarBackwardStep(x, y, c, ci);
            // scalarBackwardStep gives only the root with non-negative imaginary part. A random
            // sign picks between it and its negation, the other preimage.
            const bool negate = (::random() & 1) != 0;
            x = negate ? -next.x : next.x;
            y = negate ? -next.y : next.y;
            // Steps 32 to 63 are drawn, 32 points per seed.
            if (step >= kFirstDrawnStep) {
                const Point p = pixel(x, y);
                canvas.fillRect(p.x, p.y, 1.0f, 1.0f);
            }
        }
    }
}
