// SPDX-License-Identifier: MIT
#include "GradientColours.h"

#include "Truncate.h"

#include <algorithm>
#include <cmath>

GradientColours::GradientColours(const Colorizer& colorizer)
{
    const std::uint32_t points = colorizer.gradientPointCount;
    // A palette of one point is one colour; of none, black. Palettes are
    // 256 points; more than 512 would pass the reciprocal's bound.
    const std::uint32_t segments = std::min(points > 1 ? points - 1 : 1u, 511u);
    cycle_ = segments * kSubsteps;
    reciprocal_ = ((std::uint64_t{1} << kReciprocalShift) + cycle_ - 1) / cycle_;
    auto component = [&](std::uint32_t s, std::uint8_t GradientPoint::*c) -> std::uint32_t {
        return points == 0 ? 0u : colorizer.gradientPoints[std::min(s, points - 1)].*c;
    };
    table_.resize(cycle_);
    for (std::uint32_t q = 0; q < cycle_; ++q) {
        const std::uint32_t s = q / kSubsteps, f = q % kSubsteps, g = kSubsteps - f;
        auto blend = [&](std::uint8_t GradientPoint::*c) {
            return (component(s, c) * g + component(s + 1, c) * f + kSubsteps / 2) / kSubsteps;
        };
        table_[q] = blend(&GradientPoint::red) << 24 | blend(&GradientPoint::green) << 16 |
                    blend(&GradientPoint::blue) << 8;
    }
}

std::uint32_t GradientColours::farPosition(float nu) const
{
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
