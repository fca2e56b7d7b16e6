// SPDX-License-Identifier: MIT
#include "BackwardStep.h"
#include "Julia.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

// referenceDrawing selects depth-first drawing, vertex by vertex, over the level-by-level tree on
// the widest available path; useAltivec then picks the other variant of each.
void Julia::juliaInvWithSize(Size size, std::uint32_t frameNum)
{
    if (referenceDrawing) {
        if (useAltivec)
            inverseJuliavfrWithSize(size, frameNum);
        else
            inverseJuliafrWithSize(size, frameNum);
    } else {
        if (useAltivec)
            inverseJuliaArrayvfrWithSize(size, frameNum, bestInverseTreePath());
        else
            inverseJuliaArrayfrWithSize(size, frameNum, bestInverseTreePath());
    }
}

// Runs kBurnInSteps backward steps from 0, each taking the step or its negation by the next low
// bit of branchBits; a NaN restarts from a random seed at step 0, and false comes once
// kMaxBurnInAttempts starts, the first included, have failed.
bool Julia::scalarBurnIn(std::uint32_t branchBits, float* xOut, float* yOut)
{
    float x = 0.0f;
    float y = 0.0f;
    int attempts = 1;
    for (int step = 0; step < kBurnInSteps;) {
        const ScalarPoint next = scalarBackwardStep(x, y, c, ci);
        if (std::isnan(next.x) || std::isnan(next.y)) {
            if (++attempts > kMaxBurnInAttempts)
                return false;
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
        // Bits are used only until the rest are zero: 0b101 gives step-negated, step,
        // step-negated, then fresh bits.
        if (branchBits == 0)
            branchBits = static_cast<std::uint32_t>(::random());
        ++step;
    }
    *xOut = x;
    *yOut = y;
    return true;
}

void Julia::inverseJuliafrWithSize(Size size, std::uint32_t frameNum)
{
    const FrameStart start = startFrame(size, frameNum, false);
    float x, y;
    // A failed burn-in draws nothing this frame.
    if (!scalarBurnIn(start.branchBits, &x, &y))
        return;
    glBegin(GL_POINTS);
    // Depth 12 yields 2^13 - 1 = 8191 vertices, each node before its step's subtree, then its
    // negation's.
    applyfWithZ(x, y, start.dx, start.dy, InverseTree::kScalarDepth);
    glEnd();
}

void Julia::applyfWithZ(float z, float zi, float dx, float dy, std::uint32_t depth)
{
    const std::int32_t column = columnOf(z, dx);
    const std::int32_t row = rowOf(zi, dy);
    if (trailLength != 0)
        recordPoint(column, row);
    // Vertices beyond kSlotsPerFrame are still drawn but not stored.
    if (framePointCount_ < kSlotsPerFrame)
        framePoints_[framePointCount_++] = PixelPoint{column, row};
    glVertex2i(column, row);
    const ScalarPoint next = scalarBackwardStep(z, zi, c, ci);
    if (depth != 0) {
        applyfWithZ(next.x, next.y, dx, dy, depth - 1);
        applyfWithZ(-next.x, -next.y, dx, dy, depth - 1);
    }
}

void Julia::inverseJuliaArrayfrWithSize(Size size, std::uint32_t frameNum, const InverseTreePath& path)
{
    const FrameStart start = startFrame(size, frameNum, true);
    float x, y;
    if (scalarBurnIn(start.branchBits, &x, &y)) {
        // Computes the same tree level by level and writes its 8191 points in depth-first order.
        tree_.scalarPoints(x, y, c, ci, PixelWindow{xUL, yUL, start.dx, start.dy}, path, framePoints_.get());
        framePointCount_ = InverseTree::kScalarPoints;
        if (trailLength != 0)
            recordPoints(framePoints());
    }
    // Runs even when burn-in failed.
    drawArrayFrame(size, start.color);
}
