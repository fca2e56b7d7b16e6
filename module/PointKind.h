// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

// How the GL draws points: smoothed or not, and the size in pixels.
struct PointKind {
    bool smooth;
    float size;
};

// The points the GL set-up asks for: smoothed, of size 1.
inline constexpr PointKind kSmoothedPoints{true, 1.0f};
// What many drivers draw for them: a plain 2 x 2 square, without the
// smoothing stage (on llvmpipe a 1080p frame's 8192 points and fade cost
// 17.6 ms drawn smoothed, 7.7 ms drawn plain).
inline constexpr PointKind kPlainPoints{false, 2.0f};

// Whether the current context draws points of kind `a` exactly as points of
// kind `b`: both are drawn into a small off-screen target, at whole-pixel
// vertices (where the view's points fall), near the origin and far out of a
// large view, over a patterned background with the frame's blending, and
// the pixels are compared. The colours are exact in 8 bits, so that only
// what a kind covers and how opaquely counts, not a rasteriser's rounding
// of a colour: llvmpipe chooses one of two rasterisers per tile, and they
// round some colours a level apart whatever the point kind.
//
// No answer where the context cannot tell: no framebuffer objects, or not
// rendering (feedback or selection mode). Leaves the GL state and the
// bound framebuffer as it found them.
std::optional<bool> pointKindsDrawAlike(PointKind a, PointKind b);
