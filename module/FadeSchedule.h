// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// How fading trails of a given length take the picture to black.
//
// Each frame multiplies the picture by 1 - 1/L, in the GL's 8-bit blending:
// a channel v becomes round(v * F / 255), F = 255 - round(255 / L). Alone,
// that product stalls: v stays v once v * (255 - F) / 255 < 1/2, which with
// L = 20 is every v <= 9, with L = 200 every v <= 127, and from L = 511 on
// (F = 255) every v. A pixel left alone for quietAfter frames is down at the
// stall level, where the product no longer lowers it; from then on, every
// floorEvery-th frame takes one level from it, until it is black. A pixel
// the product still lowers decays exactly as it always did.
//
// floorEvery spreads those last steps so that a pixel drawn at full
// brightness is black about L ln 255 frames after its last drawing, where
// an exponential decay of 1 - 1/L a frame would be at 1/255.
struct FadeSchedule {
    float alpha = 1.0f;  // the veil's alpha, 1 / L; 1 for L = 0 (a full veil)
    // Frames after its last drawing from which a pixel's every channel is at
    // most the stall level.
    std::uint64_t quietAfter = 0;
    // Frames after its last drawing through which the product may still
    // lower a pixel: quietAfter, or framesToBlack where the alpha falls on a
    // half level and the stall level depends on the GL's rounding.
    std::uint64_t lowersFor = 0;
    std::uint32_t floorEvery = 0;  // 0: the product alone reaches black
    // Every pixel is black after the fades of the framesToBlack frames that
    // follow its last drawing.
    std::uint64_t framesToBlack = 0;
};

// Both frame counts are upper bounds: they allow for the slower of the two
// ways a GL may round an alpha that falls on a half level (L = 2 gives 127.5).
FadeSchedule fadeScheduleFor(std::uint32_t trailLength);

// The veil's alpha for a trail length: 1 / L in double precision rounded
// to a float; a length of 0 would make it infinite, so it is a full veil.
float veilAlpha(std::uint32_t trailLength);

// One frame of the product, as the GL computes it with factor `factor`/255.
inline unsigned fadedLevel(unsigned level, unsigned factor) { return (level * factor + 127) / 255; }
