// SPDX-License-Identifier: MIT
#include "GradientColours.h"

#include "Truncate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kScale = static_cast<float>(GradientColours::kSubsteps / GradientColours::kIterationsPerPoint);
static_assert(GradientColours::kSubsteps % GradientColours::kIterationsPerPoint == 0);
// Below this nu * kScale is below 2^23: a float whose truncation is its floor
// and which the product holds exactly, kScale being a power of two.
constexpr float kPlainLimit = 8388608.0f / kScale;

}  // namespace

GradientColours::GradientColours(const Colorizer& colorizer)
{
    const std::uint32_t points = colorizer.gradientPointCount;
    // A palette of one point is one colour; of none, black.
    const std::uint32_t segments = points > 1 ? points - 1 : 1;
    cycle_ = segments * kSubsteps;
    for (std::uint32_t s = 0; s <= segments; ++s) {
        const GradientPoint* p = points == 0 ? nullptr : &colorizer.gradientPoints[std::min(s, points - 1)];
        red_.push_back(p ? p->red : 0);
        green_.push_back(p ? p->green : 0);
        blue_.push_back(p ? p->blue : 0);
    }
}

std::uint32_t GradientColours::position(float nu) const
{
    if (nu >= 0.0f && nu < kPlainLimit) [[likely]]
        return static_cast<std::uint32_t>(truncateToInt32(nu * kScale)) % cycle_;
    // Negative (points far outside whose first iterate is already beyond the
    // bailout), or beyond 2^23 steps: the same floor and remainder, in double,
    // where both are exact for any float.
    const double steps = std::floor(static_cast<double>(nu) * kScale);
    double r = std::fmod(steps, static_cast<double>(cycle_));
    if (r < 0)
        r += cycle_;
    const std::int32_t q = truncateToInt32(static_cast<float>(r));
    return q < 0 ? 0 : static_cast<std::uint32_t>(q);
}

std::uint32_t GradientColours::colourAt(std::uint32_t q) const
{
    const std::uint32_t s = q / kSubsteps, f = q % kSubsteps, g = kSubsteps - f;
    auto blend = [&](const std::vector<std::uint32_t>& c) {
        return (c[s] * g + c[s + 1] * f + kSubsteps / 2) / kSubsteps;
    };
    return blend(red_) << 24 | blend(green_) << 16 | blend(blue_) << 8;
}
