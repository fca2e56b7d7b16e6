// SPDX-License-Identifier: MIT
#include "FadeSchedule.h"

#include <algorithm>
#include <cmath>

namespace {

struct Stall {
    unsigned level;       // the highest level the product leaves as it is; 0 when none
    std::uint64_t steps;  // frames the product takes from 255 down to that level
};

Stall stallOf(unsigned factor)
{
    Stall stall{0, 0};
    for (unsigned v = 1; v <= 255; ++v)
        if (fadedLevel(v, factor) == v)
            stall.level = v;
    for (unsigned v = 255; v > stall.level; v = fadedLevel(v, factor))
        ++stall.steps;
    return stall;
}

}  // namespace

float veilAlpha(std::uint32_t trailLength)
{
    if (trailLength == 0)
        return 1.0f;
    return static_cast<float>(1.0 / trailLength);
}

FadeSchedule fadeScheduleFor(std::uint32_t trailLength)
{
    FadeSchedule schedule;
    schedule.alpha = veilAlpha(trailLength);
    // The GL turns the alpha into a level of 8 bits by rounding; where it
    // falls on a half level (L = 2 gives 127.5, L = 170 gives 1.5) a GL may
    // round either way. The lower level stalls higher, the upper one takes
    // longer to get below a given level: the schedule allows for both.
    const double scaled = static_cast<double>(schedule.alpha) * 255.0;
    const auto nearest = static_cast<unsigned>(std::floor(scaled + 0.5));
    const bool onHalf = std::abs(scaled - std::floor(scaled) - 0.5) < 1e-4;
    const Stall upper = stallOf(255 - nearest);
    const Stall lower = onHalf ? stallOf(255 - static_cast<unsigned>(std::floor(scaled))) : upper;
    const unsigned level = std::max(upper.level, lower.level);
    schedule.quietAfter = std::max(upper.steps, lower.steps);
    schedule.framesToBlack = schedule.quietAfter;
    schedule.lowersFor = schedule.quietAfter;
    if (level == 0)
        return schedule;

    const double lifetime = std::max(1.0, static_cast<double>(trailLength)) * std::log(255.0);
    const double spread = std::floor((lifetime - static_cast<double>(schedule.quietAfter)) / level);
    schedule.floorEvery = static_cast<std::uint32_t>(std::clamp(spread, 1.0, 4294967295.0));
    // Any level * floorEvery frames in a row hold `level` floor steps.
    schedule.framesToBlack += static_cast<std::uint64_t>(level) * schedule.floorEvery;
    if (onHalf)
        schedule.lowersFor = schedule.framesToBlack;
    return schedule;
}
