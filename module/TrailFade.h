// SPDX-License-Identifier: MIT
#pragma once

#include "Geometry.h"

#include <span>
#include <vector>

// The fade of fading trails over chosen rectangles of the picture (view
// units, origin at the lower-left corner): the product with 1 - alpha, and
// the floor step that takes stalled pixels on to black (FadeSchedule.h).
// Both are blends with a constant colour and nothing else: on llvmpipe
// that is what a pass of its cheapest kind costs, about 0.6 ns a pixel,
// where a pass that reads a texture or a copy of the picture costs five
// times as much and a depth or stencil buffer slows every pass of the frame
// threefold.
//
// Each call leaves the GL state as the frame had it: blending on with
// GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA and GL_FUNC_ADD, the blend colour
// (0, 0, 0, 0), no vertex array enabled, no buffer object bound. The
// current colour is left undefined, as the veil leaves it.
class TrailFade {
public:
    // Multiplies the picture inside rects by 1 - alpha, the product a
    // black quad of that alpha gives under GL_SRC_ALPHA,
    // GL_ONE_MINUS_SRC_ALPHA.
    void fade(std::span<const Rect> rects, float alpha);

    // Takes one level from every channel inside rects that is not yet 0.
    // Only for pixels the product no longer lowers: there it is the step
    // the product cannot take.
    void floorStep(std::span<const Rect> rects);

private:
    void drawQuads(std::span<const Rect> rects);

    std::vector<float> vertices_;
};
