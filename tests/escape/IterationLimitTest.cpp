// SPDX-License-Identifier: MIT
#include "IterationLimit.h"

#include <gtest/gtest.h>

namespace {

// A 1920 x 1080 view at zoom 1 about the origin unless given; maxIter is left unset, since the
// limit is what IterationLimit::choose works out.
SampleLattice view(double cRe, double cIm, const char* cx = "0", const char* cy = "0", double zoom = 1,
                   std::uint32_t w = 1920, std::uint32_t h = 1080)
{
    SampleLattice l;
    l.centerX = cx;
    l.centerY = cy;
    l.zoom = zoom;
    l.width = w;
    l.height = h;
    l.cRe = cRe;
    l.cIm = cIm;
    return l;
}

// Bounds, inclusive, on the limit that is chosen for the view.
struct Case {
    const char* what;
    SampleLattice view;
    std::int32_t least;
    std::int32_t most;
};

// Besides the bounds, every choice must have lastChange below kSettledShare and must not be at the
// ceiling. It may use at most 10% more probes than kProbes and never more than the image has
// pixels, which for the 3 x 2 image is 6.
TEST(IterationLimit, RisesWhereTheViewNeedsItAndNoFurther)
{
    const Case cases[] = {
        // Discs that look bounded at 256 are spirals that escape by ~5000.
        {"c 0.35,0.35", view(0.35, 0.35), 1024, 8192},
        // The default view: a dust whose boundary settles within a few hundred.
        {"default", view(-0.8, 0.156), 256, 2048},
        // An attracting cycle inside: the bounded points stay bounded.
        {"rabbit", view(-0.123, 0.745), 256, 256},
        // Nothing bounded at all.
        {"far outside", view(0.5, 0.5, "10", "10", 1), 256, 256},
        // A tiny image caps the probes at its own pixels.
        {"3x2 image", view(-0.123, 0.745, "0", "0", 1, 3, 2), 256, 256},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto choice = IterationLimit::choose(c.view, 2, error);
        ASSERT_TRUE(choice) << c.what << ": " << error;
        EXPECT_GE(choice->limit, c.least) << c.what;
        EXPECT_LE(choice->limit, c.most) << c.what;
        EXPECT_LT(choice->lastChange, IterationLimit::kSettledShare) << c.what;
        EXPECT_FALSE(choice->atCeiling) << c.what;
        EXPECT_LE(choice->probes, std::min<std::uint64_t>(IterationLimit::kProbes * 11 / 10,
                                                          std::uint64_t{c.view.width} * c.view.height))
            << c.what;
    }
}

// One, two and seven threads must give the same limit and lastChange, so the choice cannot depend
// on how the work is split.
TEST(IterationLimit, TheSameForAnyNumberOfThreads)
{
    std::string error;
    const auto one = IterationLimit::choose(view(0.35, 0.35), 1, error);
    for (const unsigned threads : {2u, 7u}) {
        const auto many = IterationLimit::choose(view(0.35, 0.35), threads, error);
        ASSERT_TRUE(one && many);
        EXPECT_EQ(many->limit, one->limit);
        EXPECT_EQ(many->lastChange, one->lastChange);
    }
}

TEST(IterationLimit, StopsAtTheCeiling)
{
    std::string error;
    // The view at c = 0.35 + 0.35i needs at least 1024 iterations (see above), so a ceiling of 512
    // must stop it there and set atCeiling.
    const auto choice = IterationLimit::choose(view(0.35, 0.35), 2, error, 512);
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->limit, 512);
    EXPECT_TRUE(choice->atCeiling);
}

TEST(IterationLimit, AViewWithoutSamplesSaysSo)
{
    std::string error;
    // Zoom 0 leaves no samples, so choose returns nothing and sets an error message.
    EXPECT_FALSE(IterationLimit::choose(view(0, 0, "0", "0", 0), 1, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
