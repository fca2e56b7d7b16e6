// SPDX-License-Identifier: MIT
#include "EscapeSampler.h"
#include "ExactCounts.h"
#include "Perturbation.h"
#include "SampleBatch.h"
#include "SamplePlain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A boundary point of the rabbit's Julia set on the real axis, found by
// bisection in MPFR between 0 (inside) and 2 (outside).
constexpr const char* kBoundaryX = "0.354793291002941876763659751125038137977153071349831931651420";
// 3e-14 outside it: its orbit escapes at step 116.
constexpr const char* kOutsideX = "0.354793291002971876763659751125038137977153071349831931651421";
constexpr double kRabbitRe = -0.123;
constexpr double kRabbitIm = 0.745;

template <class T>
struct LaneOutput {
    std::vector<std::uint32_t> counts, ends;
    std::vector<double> mags;
    explicit LaneOutput(std::size_t n) : counts(n, 12345u), ends(n, 777u), mags(n, -3.0) {}
    bool operator==(const LaneOutput& o) const
    {
        // Bit by bit, so that a NaN or a signed zero counts too; sizes first,
        // since an empty vector's data() may be null.
        return counts == o.counts && ends == o.ends && mags.size() == o.mags.size() &&
               (mags.empty() || std::memcmp(mags.data(), o.mags.data(), mags.size() * sizeof(double)) == 0);
    }
};

template <class T>
void checkEveryPath(std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> near(-1.6, 1.6), cs(-1.0, 1.0);
    std::uniform_int_distribution<std::uint32_t> sizes(0, 70);
    const std::int32_t limits[] = {-1, 0, 1, 7, 64, 300, 2000};
    const SamplePaths paths = availableSamplePaths();
    for (int round = 0; round < 300; ++round) {
        const std::uint32_t n = sizes(random);
        std::vector<T> xs(n);
        // Runs of close points (as in an image) and scattered ones.
        const double x0 = near(random), spread = round % 2 ? 1e-3 : 1.0;
        for (T& x : xs)
            x = static_cast<T>(x0 + spread * near(random));
        const T y = static_cast<T>(near(random));
        // Mostly c of connected sets, where orbits linger.
        const T cRe = static_cast<T>(round % 3 ? -0.123 + 0.05 * cs(random) : cs(random));
        const T cIm = static_cast<T>(round % 3 ? 0.745 + 0.05 * cs(random) : cs(random));
        const std::int32_t maxIter = limits[round % 7];
        const bool smooth = round % 4 != 0;
        LaneOutput<T> plain(n);
        plainLaneRun(LaneRun<T>{xs.data(), y, cRe, cIm, maxIter, n, plain.counts.data(),
                                smooth ? plain.ends.data() : nullptr, smooth ? plain.mags.data() : nullptr});
        for (int p = 0; p < paths.count; ++p) {
            LaneOutput<T> lanes(n);
            const LaneRun<T> run{xs.data(), y, cRe, cIm, maxIter, n, lanes.counts.data(),
                                 smooth ? lanes.ends.data() : nullptr, smooth ? lanes.mags.data() : nullptr};
            if constexpr (std::is_same_v<T, float>)
                paths.path[p]->runFloat(run);
            else
                paths.path[p]->runDouble(run);
            ASSERT_TRUE(lanes == plain) << paths.path[p]->name << " round " << round << " n " << n << " maxIter "
                                        << maxIter;
        }
    }
}

TEST(SampleLanes, EveryPathGivesThePlainFloatValues) { checkEveryPath<float>(1); }
TEST(SampleLanes, EveryPathGivesThePlainDoubleValues) { checkEveryPath<double>(2); }

TEST(SampleLanes, EveryPathGivesThePlainContinuousValues)
{
    // Magnitudes from just past the bailout to far beyond, and the odd one
    // that is no positive normal number (the caller's to finish).
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> exponent(16.0, 40.0);
    const std::uint32_t n = 4099;
    std::vector<std::uint32_t> ends(n);
    std::vector<double> mags(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        ends[k] = k % 97 == 0 ? kBoundedEnd : static_cast<std::uint32_t>(random() % 5000);
        mags[k] = std::exp2(exponent(random));
    }
    mags[5] = std::nextafter(65536.0, 1e9);
    mags[6] = HUGE_VAL;
    mags[7] = 1e300;
    std::vector<float> plain(n);
    for (std::uint32_t k = 0; k < n; ++k)
        plain[k] = ends[k] == kBoundedEnd ? kSmoothInterior : smoothValue(static_cast<std::int32_t>(ends[k]), mags[k]);
    const SamplePaths paths = availableSamplePaths();
    for (int p = 0; p < paths.count; ++p) {
        std::vector<float> out(n, 123.0f);
        smoothValues(paths.path[p], ends.data(), mags.data(), n, out.data());
        EXPECT_EQ(0, std::memcmp(out.data(), plain.data(), n * sizeof(float))) << paths.path[p]->name;
    }
    // The continuous value itself: m + 1 at |z|^2 = R^2, m at R^4.
    EXPECT_EQ(smoothValue(7, 65536.0), 8.0f);
    EXPECT_EQ(smoothValue(7, 4294967296.0), 7.0f);
    EXPECT_NEAR(smoothLog2(3.0), std::log2(3.0), 1e-10);
}

TEST(SampleLanes, PlainDefinitionCases)
{
    // c = 0: 1.2 escapes at the second step (|z2|^2 = 4.30) and passes
    // 65536 at the fifth (|z5|^2 = 116842), 1.5 at the first and the
    // fourth; 0 stays bounded. c = 2 from 0: |z1|^2 = 4 exactly has not
    // escaped, so the count is 1; with maxIter 1 the point is bounded.
    struct Case {
        double x, c;
        std::int32_t maxIter;
        std::uint32_t count, end;
    } cases[] = {{1.2, 0, 10, 1, 4}, {1.5, 0, 10, 0, 3}, {0, 0, 10, 0, kBoundedEnd}, {0, 2, 10, 1, 3},
                 {0, 2, 1, 0, kBoundedEnd}};
    for (const Case& k : cases) {
        std::uint32_t count = 99, end = 99;
        double mag = 0;
        plainLaneRun(LaneRun<double>{&k.x, 0.0, k.c, 0.0, k.maxIter, 1, &count, &end, &mag});
        EXPECT_EQ(count, k.count) << k.x << " " << k.c;
        EXPECT_EQ(end, k.end) << k.x << " " << k.c;
    }
}

SampleLattice rabbit(const char* x, double zoom, std::uint32_t w = 48, std::uint32_t h = 27)
{
    SampleLattice l;
    l.centerX = x;
    l.centerY = "0";
    l.zoom = zoom;
    l.width = w;
    l.height = h;
    l.cRe = kRabbitRe;
    l.cIm = kRabbitIm;
    l.maxIter = 1000;
    return l;
}

std::vector<std::uint32_t> sampledCounts(const EscapeSampler& s, const SampleLattice& l)
{
    std::vector<std::uint32_t> counts(std::size_t{l.width} * l.height);
    for (std::uint32_t j = 0; j < l.height; ++j)
        s.row(j, 0, l.width, counts.data() + std::size_t{j} * l.width, nullptr);
    return counts;
}

// The views of the exactness goal; one whose centre escapes at step 116
// of 1000, so that most samples outlive the centre's orbit and go on along
// the critical one; and a view by a point of long orbits of
// c = -0.8 + 0.156i, whose critical orbit itself leaves the circle after
// 252 steps.
struct DepthCase {
    const char* x;
    const char* y;
    double zoom;
    const char* arithmetic;
    double cRe = kRabbitRe;
    double cIm = kRabbitIm;
} const kDepths[] = {
    {kBoundaryX, "0", 1e5, "double precision"},
    {kBoundaryX, "0", 1e12, "perturbation"},
    {kBoundaryX, "0", 1e30, "perturbation"},
    {kOutsideX, "0", 1e12, "perturbation"},
    {"-0.16799902879999992", "-0.20499153599999995", 1e12, "perturbation", -0.8, 0.156},
};

TEST(EscapeSampler, CountsAgreeWithExactOnesAtEveryDepth)
{
    for (const DepthCase& d : kDepths) {
        SampleLattice l = rabbit(d.x, d.zoom);
        l.centerY = d.y;
        l.cRe = d.cRe;
        l.cIm = d.cIm;
        std::string error;
        const auto sampler = makeEscapeSampler(l, error);
        ASSERT_TRUE(sampler) << error;
        EXPECT_EQ(sampler->description().rfind(d.arithmetic, 0), 0u) << sampler->description();
        const auto bits = static_cast<mpfr_prec_t>(std::log2(d.zoom) + 1200);
        const auto exact = exactCounts(l, bits);
        ASSERT_EQ(exact, exactCounts(l, 2 * bits)) << "the reference itself is not exact at zoom " << d.zoom;
        const auto counts = sampledCounts(*sampler, l);
        std::size_t equal = 0, withinOne = 0, escaped = 0, bounded = 0;
        for (std::size_t k = 0; k < exact.size(); ++k) {
            equal += counts[k] == exact[k];
            withinOne += counts[k] + 1 >= exact[k] && counts[k] <= exact[k] + 1;
            escaped += exact[k] > 0;
            bounded += exact[k] == 0;
        }
        // A view with both kinds of points, so that it tests something.
        EXPECT_GT(escaped, exact.size() / 10) << d.zoom;
        EXPECT_GT(bounded, exact.size() / 10) << d.zoom;
        EXPECT_GE(equal * 100, exact.size() * 99) << d.x << " at " << d.zoom << ": " << equal << " of " << exact.size();
        EXPECT_GE(withinOne * 1000, exact.size() * 995) << d.x << " at " << d.zoom;
    }
}

TEST(EscapeSampler, ArithmeticFollowsWhatTheCountsNeed)
{
    // At zoom 1 float lanes serve; at 1e5 float would get about 96% right,
    // so double takes over, and past double's reach perturbation.
    struct Case {
        double zoom;
        std::uint32_t w, h;
        const char* arithmetic;
    } cases[] = {{1e-30, 48, 27, "double precision"}, {1, 1920, 1080, "single precision"}, {1, 48, 27, "single precision"},
                 {1e5, 48, 27, "double precision"},   {1e9, 1920, 1080, "double precision"},
                 {1e11, 1920, 1080, "perturbation"},      {1e300, 48, 27, "perturbation"}};
    for (const Case& k : cases) {
        std::string error;
        const auto s = makeEscapeSampler(rabbit(kBoundaryX, k.zoom, k.w, k.h), error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ(s->description().rfind(k.arithmetic, 0), 0u) << k.zoom << ": " << s->description();
    }
}

TEST(EscapeSampler, EveryPathGivesThePlainPerturbedValues)
{
    // Deep views by the boundary, and one whose centre escapes at step 116.
    const std::pair<const char*, double> views[] = {{kBoundaryX, 1e14}, {kBoundaryX, 1e40}, {kOutsideX, 1e13}};
    for (const auto& [x, zoom] : views) {
        SampleLattice l = rabbit(x, zoom, 300, 40);
        ExactLattice exact;
        std::string error;
        ASSERT_TRUE(exact.open(l, error));
        const auto ref = referenceOrbits(exact, l.cRe, l.cIm, l.maxIter, exact.bitsBelowSpacing(66));
        const auto dx = exact.xOffsets();
        const auto dy = exact.yOffsets();
        for (std::uint32_t j = 0; j < l.height; j += 3) {
            for (const bool smooth : {false, true}) {
                LaneOutput<double> plain(dx.size());
                auto run = [&](LaneOutput<double>& o) {
                    return PerturbedRun{&ref, dx.data(), dy[j], l.cRe, l.cIm, l.maxIter,
                                        static_cast<std::uint32_t>(dx.size()), o.counts.data(),
                                        smooth ? o.ends.data() : nullptr, smooth ? o.mags.data() : nullptr};
                };
                plainPerturbedRun(run(plain));
                const SamplePaths paths = availableSamplePaths();
                for (int p = 0; p < paths.count; ++p) {
                    LaneOutput<double> fast(dx.size());
                    perturbedRun(run(fast), *paths.path[p]);
                    ASSERT_TRUE(plain == fast) << paths.path[p]->name << " at " << zoom << " row " << j;
                }
            }
        }
    }
}

TEST(EscapeSampler, PiecesOfRowsAreTheWholeRows)
{
    for (const double zoom : {1.0, 1e7, 1e20}) {
        SampleLattice l = rabbit(kBoundaryX, zoom, 97, 5);
        l.aa = 3;
        std::string error;
        const auto s = makeEscapeSampler(l, error);
        ASSERT_TRUE(s) << error;
        for (std::uint64_t j = 0; j < 15; j += 7) {
            std::vector<std::uint32_t> whole(291), pieces(291);
            std::vector<float> wholeSmooth(291), pieceSmooth(291);
            s->row(j, 0, 291, whole.data(), wholeSmooth.data());
            for (std::uint32_t first = 0; first < 291; first += 40)
                s->row(j, first, std::min(40u, 291 - first), pieces.data() + first, pieceSmooth.data() + first);
            EXPECT_EQ(whole, pieces) << zoom;
            EXPECT_EQ(0, std::memcmp(wholeSmooth.data(), pieceSmooth.data(), 291 * sizeof(float))) << zoom;
        }
    }
}

TEST(EscapeSampler, LatticeCornersSitOnTheImageCorners)
{
    // 4 x 2 pixels at zoom 1 about 0: s = 2, columns at -4, -2, 0, 2 and rows
    // at 2, 0; with aa = 2 the first sample is a quarter pixel in from the
    // corner.
    SampleLattice l;
    l.width = 4;
    l.height = 2;
    ExactLattice exact;
    std::string error;
    ASSERT_TRUE(exact.open(l, error));
    EXPECT_EQ(exact.xs(double()), (std::vector<double>{-4, -2, 0, 2}));
    EXPECT_EQ(exact.ys(double()), (std::vector<double>{2, 0}));
    l.aa = 2;
    ASSERT_TRUE(exact.open(l, error));
    EXPECT_EQ(exact.xs(float()).front(), -4.5f);
    EXPECT_EQ(exact.ys(float()).front(), 2.5f);
}

TEST(EscapeSampler, RefusesWhatItCannotSample)
{
    struct Case {
        const char* x;
        const char* y;
        double zoom;
        std::uint32_t w;
        const char* says;
    } cases[] = {{"0.5x", "0", 1, 10, "bad centre '0.5x'"}, {"", "0", 1, 10, "bad centre ''"},
                 {"0", "nan", 1, 10, "bad centre 'nan'"},   {"1e400", "0", 1, 10, "too far out"},
                 {"0", "0", 1e301, 10, "deeper than 1e300"}, {"0", "0", 0, 10, "no samples"},
                 {"0", "0", 1, 0, "no samples"},            {"0", "0", 1e-70, 10, "past 1e60"},
                 {"1e299", "0", 1e-300, 10, "past 1e60"}};
    for (const Case& k : cases) {
        SampleLattice l;
        l.centerX = k.x;
        l.centerY = k.y;
        l.zoom = k.zoom;
        l.width = k.w;
        std::string error;
        EXPECT_FALSE(makeEscapeSampler(l, error)) << k.x;
        EXPECT_NE(error.find(k.says), std::string::npos) << error;
    }
}

}  // namespace
