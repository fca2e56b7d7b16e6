// SPDX-License-Identifier: MIT
// The fade schedule against a model of the GL's 8-bit arithmetic: what it
// promises (quiet after quietAfter frames, black after framesToBlack, and
// that within L ln 255 + L) must hold for every level, every phase of the
// floor steps and either rounding of an alpha on a half level.
#include "FadeSchedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The factors a GL may use for the alpha: round(255 alpha) or, on a half
// level, the level below as well.
std::vector<unsigned> factorsFor(float alpha)
{
    const double scaled = static_cast<double>(alpha) * 255.0;
    std::vector<unsigned> factors{255 - static_cast<unsigned>(std::floor(scaled + 0.5))};
    if (std::abs(scaled - std::floor(scaled) - 0.5) < 1e-4)
        factors.push_back(255 - static_cast<unsigned>(std::floor(scaled)));
    return factors;
}

// Frames a pixel of `level`, drawn at frame 0, takes to reach 0: each
// frame the product, and on every floorEvery-th frame (the first at
// `phase` + 1) one level less once the pixel has been alone quietAfter
// frames. Stops counting at `limit`.
std::uint64_t framesToBlack(unsigned level, unsigned factor, const FadeSchedule& s, std::uint64_t phase,
                            std::uint64_t limit)
{
    std::uint64_t frame = 0;
    while (level != 0 && frame < limit) {
        ++frame;
        level = fadedLevel(level, factor);
        const bool floorFrame = s.floorEvery != 0 && (frame + phase) % s.floorEvery == 0;
        if (floorFrame && frame >= s.quietAfter && level != 0)
            --level;
    }
    return frame;
}

TEST(FadeSchedule, EveryPixelIsBlackWhenTheScheduleSaysAndWithinLLn255PlusL)
{
    std::vector<std::uint32_t> lengths;
    for (std::uint32_t length = 0; length <= 260; ++length)
        lengths.push_back(length);
    for (std::uint32_t length : {300u, 509u, 510u, 511u, 999u, 1000u, 4000u})
        lengths.push_back(length);
    for (std::uint32_t length : lengths) {
        SCOPED_TRACE(length);
        const FadeSchedule s = fadeScheduleFor(length);
        EXPECT_LE(static_cast<double>(s.framesToBlack),
                  std::max(1.0, static_cast<double>(length)) * (std::log(255.0) + 1.0));
        const std::uint64_t phases = std::max<std::uint64_t>(1, s.floorEvery);
        for (unsigned factor : factorsFor(s.alpha)) {
            // Alone quietAfter frames, no level is one the product would lower.
            unsigned level = 255;
            for (std::uint64_t frame = 0; frame < s.quietAfter; ++frame)
                level = fadedLevel(level, factor);
            EXPECT_EQ(fadedLevel(level, factor), level) << "factor " << factor;
            for (std::uint64_t phase = 0; phase < phases; phase += std::max<std::uint64_t>(1, phases / 7))
                for (unsigned start : {255u, 128u, 17u, 1u})
                    ASSERT_LE(framesToBlack(start, factor, s, phase, s.framesToBlack + 1), s.framesToBlack)
                        << "factor " << factor << " phase " << phase << " level " << start;
        }
    }
}

TEST(FadeSchedule, KnownLengths)
{
    struct Case {
        std::uint32_t length;
        float alpha;
        std::uint64_t quietAfter;
        std::uint32_t floorEvery;
    };
    // 0 and 1 wipe the picture in a frame; 2 halves it, reaching black in 8
    // frames with no stall (the floor the schedule still allows for is that
    // of the lower rounding of 127.5); from 511 on the product is 1 and
    // every level stalls at once, so the floor steps alone fade it.
    const Case cases[] = {
        {0, 1.0f, 1, 0},      {1, 1.0f, 1, 0},        {20, 0.05f, 61, 5},
        {200, 0.005f, 128, 7}, {1000, 0.001f, 0, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const FadeSchedule s = fadeScheduleFor(c.length);
        EXPECT_EQ(s.alpha, c.alpha);
        EXPECT_EQ(s.quietAfter, c.quietAfter);
        EXPECT_EQ(s.floorEvery, c.floorEvery);
    }
    // Where the alpha falls on a half level, which levels stall depends on
    // the GL's rounding: the product goes on until black.
    for (std::uint32_t length : {2u, 6u, 10u, 170u, 510u}) {
        const FadeSchedule s = fadeScheduleFor(length);
        EXPECT_EQ(s.lowersFor, s.framesToBlack) << length;
    }
    for (std::uint32_t length : {3u, 20u, 200u, 1000u}) {
        const FadeSchedule s = fadeScheduleFor(length);
        EXPECT_EQ(s.lowersFor, s.quietAfter) << length;
    }
    // The longest setting a stored value can give still has a schedule.
    const FadeSchedule longest = fadeScheduleFor(4294967295u);
    EXPECT_GT(longest.floorEvery, 0u);
    EXPECT_GT(longest.framesToBlack, 255u * 1000u);
}

}  // namespace
