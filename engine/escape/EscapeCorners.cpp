// SPDX-License-Identifier: MIT
#include "EscapeKernels.h"

#include "PortableLanes.h"

#include <cstring>

namespace {

// The corner probe, written for a four-lane realisation L (one corner a
// lane); four points are too few to be worth a wider path.
template <class L>
void cornersFourLane(std::uint32_t* buffer, float c_re, float c_im, float x0, float y0, float dx,
                     float dy, std::int32_t maxIter)
{
    using V = typename L::V;
    // The far corners lie one step right and one step down; y decreases downward, so the bottom
    // edge is y0 - dy.
    const float xr = x0 + dx;
    const float yb = y0 - dy;
    // The lanes hold the top-left, bottom-left, top-right and bottom-right corners, in that order.
    V Z = L::load(FillVectorFloat(x0, x0, xr, xr));
    V ZI = L::load(FillVectorFloat(y0, yb, y0, yb));
    const V C = L::load(FillVectorFloat(c_re, c_re, c_re, c_re));
    const V CI = L::load(FillVectorFloat(c_im, c_im, c_im, c_im));
    const V ZERO = L::splat(0.0f);
    // A corner that never escapes within maxIter keeps the count 0.
    std::memset(buffer, 0, 4 * sizeof(std::uint32_t));
    unsigned mask = 0;
    for (std::int32_t n = 0; n < maxIter; ++n) {
        const V t = L::fnmadd(ZI, ZI, C);
        const V u = L::fmadd(ZI, Z, CI);
        const V z1 = L::fmadd(Z, Z, t);
        const V zi1 = L::fmadd(ZI, Z, u);
        // z1 * z1 plus zero is rounded once, then zi1 * zi1 is fused onto it.
        const V q = L::fmadd(z1, z1, ZERO);
        const Float4 mag = L::store(L::fmadd(zi1, zi1, q));
        Z = z1;
        ZI = zi1;
        for (unsigned l = 0; l < 4; ++l) {
            // Each corner records only its first escape, as the step n. A NaN magnitude never
            // compares greater than 4.
            if (!(mask & (1u << l)) && mag[l] > 4.0f) {
                buffer[l] = static_cast<std::uint32_t>(n);
                mask |= 1u << l;
            }
        }
        // All four corners have escaped, so no further steps are needed.
        if (mask == 0xF)
            return;
    }
}

}  // namespace

void juliaCornersvfWithBuffer(std::uint32_t* buffer, float c_re, float c_im, float x0, float y0,
                              float dx, float dy, std::int32_t maxIter)
{
    cornersFourLane<PortableLanes>(buffer, c_re, c_im, x0, y0, dx, dy, maxIter);
}
