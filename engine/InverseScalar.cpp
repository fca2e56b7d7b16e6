// SPDX-License-Identifier: MIT
#include "BackwardStep.h"
#include "Julia.h"
#include "Truncate.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

namespace {

// The tree depth that gives 2^13 - 1 = 8191 points, one batch a frame.
constexpr std::uint32_t kScalarTreeDepth = 12;

}  // namespace

// Picks the four-lane reference renderer when useAltivec is set and the scalar one otherwise. Both
// draw depth first through glVertex2i.
void Julia::juliaInvWithSize(Size size, std::uint32_t frameNum)
{
    if (useAltivec)
        inverseJuliavfrWithSize(size, frameNum);
    else
        inverseJuliafrWithSize(size, frameNum);
}

void Julia::inverseJuliafrWithSize(Size size, std::uint32_t frameNum)
{
    const std::uint32_t W = truncateToUInt32(size.width);
    const std::uint32_t H = truncateToUInt32(size.height);
    const float dx = xW / static_cast<float>(W);
    const float dy = yW / static_cast<float>(H);

    framePointCount_ = 0;
    // Each burn-in step uses the low bit of this random word to choose between a preimage and its
    // negation. The word is refilled once it has shifted down to zero.
    std::uint32_t branchBits = static_cast<std::uint32_t>(::random());
    const Rgb color = frameColor(frameNum);
    // The erase pass paints in black, so the frame colour has to be set after it to be current for
    // the tree.
    if (trailLength != 0)
        erasePass();
    glColor3f(color.red, color.green, color.blue);

    float x = 0.0f;
    float y = 0.0f;
    int attempts = 1;
    // Burn-in runs kBurnInSteps backward steps from the origin. A NaN restarts it from a random
    // seed with the step count back at zero. Because attempts starts at 1, kMaxBurnInAttempts
    // counts the first try, and giving up returns with framePointCount_ at 0 and nothing drawn.
    for (int step = 0; step < kBurnInSteps;) {
        const ScalarPoint next = scalarBackwardStep(x, y, c, ci);
        if (std::isnan(next.x) || std::isnan(next.y)) {
            if (++attempts > kMaxBurnInAttempts)
                return;
            x = seedCoordinate(::random());
            y = seedCoordinate(::random());
            step = 0;
            continue;
        }
        if (branchBits & 1u) {
            x = -next.x;
            y = -next.y;
        } else {
            x = next.x;
            y = next.y;
        }
        branchBits >>= 1;
        if (branchBits == 0)
            branchBits = static_cast<std::uint32_t>(::random());
        ++step;
    }

    glBegin(GL_POINTS);
    // A depth of 12 sends 2^13 - 1 = 8191 points, which is one fewer than kSlotsPerFrame. The
    // erase pass therefore clears at least as many ring slots as this frame writes.
    applyfWithZ(x, y, dx, dy, kScalarTreeDepth);
    glEnd();
}

// Records the pixel in the ring and in framePoints_, draws it, then recurses into the positive
// preimage before its negation. Depth d gives 2^(d+1) - 1 points. Points beyond kSlotsPerFrame are
// drawn and recorded in the ring but not listed.
void Julia::applyfWithZ(float z, float zi, float dx, float dy, std::uint32_t depth)
{
    const std::int32_t column = columnOf(z, dx);
    const std::int32_t row = rowOf(zi, dy);
    if (trailLength != 0)
        recordPoint(column, row);
    if (framePointCount_ < kSlotsPerFrame)
        framePoints_[framePointCount_++] = PixelPoint{column, row};
    glVertex2i(column, row);
    // The step is computed even at depth 0, where its result goes unused.
    const ScalarPoint next = scalarBackwardStep(z, zi, c, ci);
    if (depth != 0) {
        applyfWithZ(next.x, next.y, dx, dy, depth - 1);
        applyfWithZ(-next.x, -next.y, dx, dy, depth - 1);
    }
}
