// SPDX-License-Identifier: MIT
#include "FourLaneTree.h"
#include "Julia.h"

#include "CpuFeatures.h"
#include "Truncate.h"

#include <GL/gl.h>

#include <cstdlib>

namespace {

// 11 levels of four points: 4 x (2^11 - 1) = 8188 points, one batch a frame.
constexpr std::uint32_t kFourLaneTreeDepth = 10;

// On x86-64 this picks the AVX2+FMA path when the CPU has it, otherwise the portable one. On
// aarch64 it always returns NEON. On any other target it returns the portable path.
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

// Gives one path when the widest is the portable one, or two with the portable path first.
FourLanePaths availableFourLanePaths()
{
    const FourLanePath& widest = widestFourLanePath();
    if (&widest == &portableFourLanePath())
        return FourLanePaths{{&widest, nullptr}, 1};
    return FourLanePaths{{&portableFourLanePath(), &widest}, 2};
}

const FourLanePath& bestFourLanePath()
{
    // Chosen once, on the first call, and reused for every frame after it.
    static const FourLanePath& best = widestFourLanePath();
    return best;
}

namespace {

// Packs the Julia state into one FourLaneFrame. The trail ring buffers are passed only when
// trailLength is non-zero, and null otherwise. The points array is passed as plain 32-bit
// integers.
FourLaneFrame frameOf(Julia& julia, float dx, float dy, Julia::PixelPoint* points, std::uint32_t* count)
{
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

// One frame of inverse iteration. It resets the frame's point count, erases the trail when there
// is one and sets the GL colour. It then runs burn-in, and the tree is drawn only if burn-in
// succeeds. A failed burn-in returns before glBegin, so no begin is ever left without its end.
void Julia::inverseJuliavfrWithSize(Size size, std::uint32_t frameNum)
{
    const std::uint32_t W = truncateToUInt32(size.width);
    const std::uint32_t H = truncateToUInt32(size.height);
    const float dx = xW / static_cast<float>(W);
    const float dy = yW / static_cast<float>(H);

    framePointCount_ = 0;
    // One random() draw per frame supplies the branch choices for burn-in.
    const std::uint32_t branchBits = static_cast<std::uint32_t>(::random());
    const Rgb color = frameColor(frameNum);
    if (trailLength != 0)
        erasePass();
    glColor3f(color.red, color.green, color.blue);

    const FourLanePath& path = bestFourLanePath();
    const FourLaneFrame frame = frameOf(*this, dx, dy, framePoints_.get(), &framePointCount_);
    Float4 z;
    Float4 zi;
    if (!path.burnIn(frame, branchBits, &z, &zi))
        return;

    glBegin(GL_POINTS);
    path.tree(frame, z, zi, kFourLaneTreeDepth);
    glEnd();
}

// Continues the tree from the given z and zi to the given depth with the same frame setup; it does
// not reset framePointCount_, so the new points are added to those already counted.
void Julia::applyvfrWithZ(Float4 z, Float4 zi, float dx, float dy, std::uint32_t depth)
{
    bestFourLanePath().tree(frameOf(*this, dx, dy, framePoints_.get(), &framePointCount_), z, zi, depth);
}
