// SPDX-License-Identifier: MIT
#pragma once

#include "Colorizer.h"
#include "Truncate.h"

#include <cstdint>
#include <vector>

// Continuous escape values (nu, a fractional count) as colours along the
// palette's points, blended between neighbours, with no steps: the colouring
// that shows no bands.
//
// The palette's points are taken as equally spaced, one every
// kIterationsPerPoint of nu, around a cycle whose last point repeats the
// first (as initRandomColors builds it: 255 distinct colours), so the colour
// goes on across the cycle's end without a seam. Between two points the
// position is cut into kSubsteps steps:
//   q = floor(nu * kSubsteps / kIterationsPerPoint) mod (segments * kSubsteps),
//   s = q / kSubsteps, f = q mod kSubsteps,
//   component = (C(s) * (kSubsteps - f) + C(s + 1) * f + kSubsteps / 2) / kSubsteps, truncated,
// in exact arithmetic; nu infinite or NaN is taken at q = 0.
class GradientColours {
public:
    // 4 iterations from one point to the next: the colour moves at once
    // where counts are small (the first few iterations outside the set are
    // most of a picture), and the 255 points last 1020 iterations before
    // they repeat. With 1 the random points change faster than the eye
    // follows, each iteration a new colour; with the palette's own 16 the
    // picture outside the set is one pale hue.
    static constexpr std::uint32_t kIterationsPerPoint = 4;
    // 256 steps: neighbouring steps differ by at most one level of a byte
    // for any two points.
    static constexpr std::uint32_t kSubsteps = 256;

    explicit GradientColours(const Colorizer& colorizer);

    // The packed colour (red in bits 31-24, green 23-16, blue 15-8) at nu.
    std::uint32_t colour(float nu) const { return table_[position(nu)]; }

    // The step q of nu, 0 to cycle() - 1.
    std::uint32_t position(float nu) const
    {
        if (nu >= 0.0f && nu < kPlainLimit) [[likely]] {
            const std::uint32_t steps = static_cast<std::uint32_t>(truncateToInt32(nu * kScale));
            return steps - cycle_ * static_cast<std::uint32_t>((steps * reciprocal_) >> kReciprocalShift);
        }
        return farPosition(nu);
    }
    std::uint32_t colourAt(std::uint32_t q) const { return table_[q]; }
    std::uint32_t cycle() const { return cycle_; }

private:
    static constexpr float kScale = static_cast<float>(kSubsteps / kIterationsPerPoint);
    // Below this nu * kScale is below 2^23: a float whose truncation is its
    // floor and which the product holds exactly, kScale being a power of two.
    static constexpr float kPlainLimit = 8388608.0f / kScale;
    // steps / cycle as (steps * ceil(2^40 / cycle)) >> 40: exact for steps
    // below 2^23 and cycles below 2^17, since the reciprocal's excess times
    // steps stays under 2^40.
    static constexpr unsigned kReciprocalShift = 40;

    std::uint32_t farPosition(float nu) const;

    // The colour of every step, one period.
    std::vector<std::uint32_t> table_;
    std::uint32_t cycle_ = 1;
    std::uint64_t reciprocal_ = 0;
};
