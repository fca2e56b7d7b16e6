// SPDX-License-Identifier: MIT
#include "Julia.h"

#include "PointArray.h"
#include "Truncate.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>

// Restores the full window and 64 iterations, probes the vector unit, and frees the trail buffers.
void Julia::init()
{
    fullSet();
    maxIter = 64;
    antiAlias = false;
    useAltivec = IsAltiVecAvailable() != 0;
    xptbuf.reset();
    yptbuf.reset();
}

// A 4 x 4 window whose upper-left corner is (-2, 2) covers -2..2 on both axes.
void Julia::fullSet()
{
    xW = 4.0f;
    yW = 4.0f;
    xUL = -2.0f;
    yUL = 2.0f;
}

void Julia::initTrailsWithLength(std::uint32_t length)
{
    // A stored -1 arrives as 4294967295 frames; 8192 slots a frame must still
    // fit the 32-bit ring index, or the ring would be shorter than its count.
    const std::uint64_t slots = std::uint64_t{length} * kSlotsPerFrame;
    xptbuf.reset();
    yptbuf.reset();
    trailLength = 0;
    ptbufMax = 0;
    // A ring made again restarts at its first slot, so that pt is inside it
    // whatever the length was before.
    pt = 0;
    // Returning here leaves no ring with trailLength 0. The renderers test trailLength before
    // erasing or recording, so they skip the ring entirely.
    if (length == 0 || slots > UINT32_MAX)
        return;
    // calloc zeroes the ring, so slots never written read back as pixel (0, 0).
    xptbuf.reset(static_cast<std::uint32_t*>(std::calloc(slots, sizeof(std::uint32_t))));
    yptbuf.reset(static_cast<std::uint32_t*>(std::calloc(slots, sizeof(std::uint32_t))));
    // When either allocation fails, both buffers are released, so a ring only ever exists as a
    // complete pair.
    if (!xptbuf || !yptbuf) {
        xptbuf.reset();
        yptbuf.reset();
        return;
    }
    trailLength = length;
    ptbufMax = static_cast<std::uint32_t>(slots);
}

void Julia::freeTrails()
{
    ptbufMax = 0;
    trailLength = 0;
    xptbuf.reset();
    yptbuf.reset();
}

void Julia::juliaAtPointWithReal(float re, float im)
{
    c = re;
    ci = im;
}

void Julia::setColorizer(std::unique_ptr<Colorizer> newColorizer) { colorizer = std::move(newColorizer); }

void Julia::toggleLightBlur() { antiAlias = !antiAlias; }

std::uint32_t Julia::frameColorWord(std::uint32_t frameNum) const
{
    std::uint32_t word = frameNum;
    // The palette is applied to a one-word scan line holding the frame number, and the colour
    // comes back in place.
    colorizer->colorizeScanLineWithBuffer(&word, 1);
    return word;
}

Julia::Rgb Julia::frameColor(std::uint32_t frameNum) const
{
    const std::uint32_t word = frameColorWord(frameNum);
    // 0.00390625 is 1/256, so a byte of 255 becomes 0.99609375 rather than 1.
    return Rgb{static_cast<float>((word >> 24) * 0.00390625),
               static_cast<float>(((word >> 16) & 255) * 0.00390625),
               static_cast<float>(((word >> 8) & 255) * 0.00390625)};
}

std::int32_t Julia::columnOf(float x, float dx) const { return truncateToInt32((x - xUL) / dx); }

// Rows count downward from the top edge yUL. For example, with yUL = 2 and dy = 0.01, y = 1.5 is
// row 50.
std::int32_t Julia::rowOf(float y, float dy) const { return truncateToInt32((yUL - y) / dy); }

void Julia::recordPoints(std::span<const PixelPoint> points)
{
    // In at most two runs, up to the ring's end and on from its start.
    std::size_t done = 0;
    while (done < points.size()) {
        // Each run stops at the ring's end. With ptbufMax 16384, pt 16000 and 8191 points, the
        // first run writes 384 slots and the second writes 7807 from slot 0.
        const std::size_t run = std::min<std::size_t>(points.size() - done, ptbufMax - pt);
        std::uint32_t* xs = xptbuf.get() + pt;
        std::uint32_t* ys = yptbuf.get() + pt;
        for (std::size_t i = 0; i < run; ++i) {
            xs[i] = static_cast<std::uint32_t>(points[done + i].column);
            ys[i] = static_cast<std::uint32_t>(points[done + i].row);
        }
        done += run;
        // The modulo takes pt back to 0 when a run ends exactly at the ring's end. It needs
        // ptbufMax to be nonzero, so this is only called while a ring exists.
        pt = static_cast<std::uint32_t>((pt + run) % ptbufMax);
    }
}

void Julia::gatherErasedPoints()
{
    // ptbufMax is length x kSlotsPerFrame, so count is kSlotsPerFrame. Starting at pt, the slot
    // written next, reads the oldest slots first.
    const std::uint32_t count = ptbufMax / trailLength;
    std::uint32_t j = pt;
    for (std::uint32_t i = 0; i < count; ++i) {
        erasedPoints_[i] = PixelPoint{static_cast<std::int32_t>(xptbuf[j]), static_cast<std::int32_t>(yptbuf[j])};
        if (++j == ptbufMax)
            j = 0;
    }
    erasedPointCount_ = count;
}

void Julia::erasePass()
{
    gatherErasedPoints();
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_POINTS);
    for (const PixelPoint& p : erasedPoints())
        glVertex2i(p.column, p.row);
    glEnd();
}

Julia::FrameStart Julia::startFrame(Size size, std::uint32_t frameNum, bool withArrays)
{
    const std::uint32_t W = truncateToUInt32(size.width);
    const std::uint32_t H = truncateToUInt32(size.height);
    const FrameStart start{xW / static_cast<float>(W), yW / static_cast<float>(H),
                           static_cast<std::uint32_t>(::random()), frameColor(frameNum)};
    framePointCount_ = 0;
    erasedPointCount_ = 0;
    sifted_ = false;
    // With arrays only the erased points are gathered. No GL call or colour change is made here,
    // because drawArrayFrame does both passes.
    if (withArrays) {
        if (trailLength != 0)
            gatherErasedPoints();
        return start;
    }
    if (trailLength != 0)
        erasePass();
    glColor3f(start.color.red, start.color.green, start.color.blue);
    return start;
}

void Julia::drawArrayFrame(Size size, Rgb color)
{
    // The sieve runs whether or not the GL draws. A caller that draws for itself therefore still
    // gets the sifted lists from sentFramePoints and sentErasedPoints.
    if (opaqueSquarePoints) {
        sieve_.sift(erasedPoints(), framePoints(), truncateToUInt32(size.width), truncateToUInt32(size.height));
        sifted_ = true;
    }
    if (!drawsWithGL)
        return;
    // Black first, then the frame colour, so the frame's points overwrite erased pixels they share
    // and the frame colour is left current.
    if (trailLength != 0) {
        glColor3f(0.0f, 0.0f, 0.0f);
        drawPointArray(sentErasedPoints());
    }
    glColor3f(color.red, color.green, color.blue);
    drawPointArray(sentFramePoints());
}
