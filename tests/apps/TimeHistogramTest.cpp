// SPDX-License-Identifier: MIT
#include "TimeHistogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

// The plain twin: every value kept, the one of rank n/2 picked out.
double exactMedian(std::vector<double> values)
{
    // For an even count this is the upper of the two middle values: with 4 values it is the one of
    // rank 2, the third smallest.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    // nth_element only puts the value of that rank in place, which is all the median needs.
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

TEST(TimeHistogramTest, TheMedianIsWithinHalfABinOfTheExactOne)
{
    // A fixed seed makes every round repeatable.
    std::mt19937_64 random(20240601);
    struct Shape {
        const char* name;
        std::function<double()> draw;
    };
    const Shape shapes[] = {
        {"frames of a few milliseconds", [&] { return std::uniform_real_distribution<double>(2.0, 9.0)(random); }},
        {"the whole range, evenly in ratio",
         [&] { return 1e-3 * std::exp2(std::uniform_real_distribution<double>(0.0, 29.99)(random)); }},
        {"two clusters, one slow frame in twenty",
         [&] {
             const bool slow = std::bernoulli_distribution(0.05)(random);
             // The normal draws can fall below zero; the clamp below raises them to 1e-3.
             return std::normal_distribution<double>(slow ? 120.0 : 4.8, slow ? 30.0 : 0.3)(random);
         }},
        {"few distinct values, many ties",
         [&] { return 0.25 * std::uniform_int_distribution<int>(1, 4)(random); }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        for (int round = 0; round < 200; ++round) {
            // Counts start at 1, so a median always exists, and both odd and even counts occur.
            const int count = std::uniform_int_distribution<int>(1, 3000)(random);
            std::vector<double> values;
            TimeHistogram histogram;
            for (int i = 0; i < count; ++i) {
                // The same clamped value goes to both the list and the histogram.
                values.push_back(std::max(shape.draw(), 1e-3));
                histogram.add(values.back());
            }
            const double exact = exactMedian(values);
            ASSERT_EQ(histogram.count(), static_cast<std::uint64_t>(count));
            // The allowed error scales with the exact median, so it is a relative bound.
            ASSERT_LE(std::abs(histogram.median() - exact), exact * TimeHistogram::kRelativeError)
                << count << " values, exact median " << exact << ", histogram " << histogram.median();
        }
    }
}

TEST(TimeHistogramTest, DurationsOutsideTheRangeCountAtItsEnds)
{
    const double lowest = TimeHistogram::kLowestMilliseconds;
    // The top end of the range lies kOctaves octaves above the lowest.
    const double highest = lowest * std::exp2(TimeHistogram::kOctaves);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> values;
        double median;
    };
    // An empty histogram reports 0. Values below the range, zero and NaN included, report exactly
    // lowest, and values above it, infinity included, report exactly highest. Values inside the
    // range report the geometric middle of their bin: half a bin above lowest, or half a bin below
    // highest.
    const Case cases[] = {
        {"none", {}, 0.0},
        {"zero", {0.0}, lowest},
        {"below the range", {1e-9, 2e-4, 5.0}, lowest},
        {"NaN counts below", {nan, nan, 5.0}, lowest},
        {"above the range", {5.0, 1e7, infinity}, highest},
        {"just inside the top", {highest * 0.9999}, highest * std::exp2(-0.5 / TimeHistogram::kBinsPerOctave)},
        {"the lowest value itself", {lowest}, lowest * std::exp2(0.5 / TimeHistogram::kBinsPerOctave)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeHistogram histogram;
        for (double value : c.values)
            histogram.add(value);
        // Every value counts, even NaN and values outside the range.
        EXPECT_EQ(histogram.count(), c.values.size());
        // The tolerance is zero when the expected median is 0, so an empty histogram must give
        // exactly 0.
        EXPECT_NEAR(histogram.median(), c.median, c.median * 1e-12);
    }
}

}  // namespace
