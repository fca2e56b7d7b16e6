// SPDX-License-Identifier: MIT
#include "FourLaneTree.h"
#include "Julia.h"

#include "CpuFeatures.h"

#include <GL/gl.h>

namespace {

// On x86-64 the AVX2 path is taken only when the CPU reports AVX2 with FMA. On AArch64 NEON is
// always taken. Any other machine gets the portable path.
const FourLanePath& widestFourLanePath()
{
#if defined(__x86_64__)
    if (cpu::hasAvx2Fma())
        return avx2FourLanePath();
#elif defined(__aarch64__)
    return neonFourLanePath();
#endif
    return portableFourLanePath();
}

}  // namespace

FourLanePaths availableFourLanePaths()
{
    const FourLanePath& widest = widestFourLanePath();
    // Compares by address: each path function hands out one static object.
    if (&widest == &portableFourLanePath())
        return FourLanePaths{{&widest, nullptr}, 1};
    // Portable first and the widest last, the order FourLanePaths promises.
    return FourLanePaths{{&portableFourLanePath(), &widest}, 2};
}

const FourLanePath& bestFourLanePath()
{
    // The CPU is queried only on the first call; later calls reuse the stored reference.
    static const FourLanePath& best = widestFourLanePath();
    return best;
}

namespace {

FourLaneFrame frameOf(Julia& julia, float dx, float dy, Julia::PixelPoint* points, std::uint32_t* count)
{
    // With no trail the ring pointers are null, which tells the tree drawer to skip writing the
    // ring.
    const bool ring = julia.trailLength != 0;
    return FourLaneFrame{julia.c,
                         julia.ci,
                         julia.xUL,
                         julia.yUL,
                         dx,
                         dy,
                         ring ? julia.xptbuf.get() : nullptr,
                         ring ? julia.yptbuf.get() : nullptr,
                         &julia.pt,
                         julia.ptbufMax,
                         reinterpret_cast<std::int32_t*>(points),
                         count,
                         Julia::kSlotsPerFrame};
}

}  // namespace

// A failed burn-in returns before glBegin, so no point batch is opened. The tree runs between
// glBegin and glEnd, as FourLanePath::tree requires.
void Julia::inverseJuliavfrWithSize(Size size, std::uint32_t frameNum)
{
    const FrameStart start = startFrame(size, frameNum, false);
    const FourLanePath& path = bestFourLanePath();
    const FourLaneFrame frame = frameOf(*this, start.dx, start.dy, framePoints_.get(), &framePointCount_);
    Float4 z;
    Float4 zi;
    if (!path.burnIn(frame, start.branchBits, &z, &zi))
        return;

    glBegin(GL_POINTS);
    path.tree(frame, z, zi, InverseTree::kFourLaneDepth);
    glEnd();
}

// Draws a tree from the given lanes with no burn-in and no glBegin. The caller must already have a
// point batch open.
void Julia::applyvfrWithZ(Float4 z, Float4 zi, float dx, float dy, std::uint32_t depth)
{
    bestFourLanePath().tree(frameOf(*this, dx, dy, framePoints_.get(), &framePointCount_), z, zi, depth);
}

// Unlike the GL variant, tree_ fills framePoints_ itself and the count is set to the full
// kFourLanePoints. The trail is recorded only when burn-in succeeds. drawArrayFrame runs either
// way.
void Julia::inverseJuliaArrayvfrWithSize(Size size, std::uint32_t frameNum, const InverseTreePath& path)
{
    const FrameStart start = startFrame(size, frameNum, true);
    const FourLaneFrame frame = frameOf(*this, start.dx, start.dy, framePoints_.get(), &framePointCount_);
    Float4 z;
    Float4 zi;
    if (bestFourLanePath().burnIn(frame, start.branchBits, &z, &zi)) {
        tree_.fourLanePoints(z, zi, c, ci, PixelWindow{xUL, yUL, start.dx, start.dy}, path, framePoints_.get());
        framePointCount_ = InverseTree::kFourLanePoints;
        if (trailLength != 0)
            recordPoints(framePoints());
    }
    drawArrayFrame(size, start.color);
}
