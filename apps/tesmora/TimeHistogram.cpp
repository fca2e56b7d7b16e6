// SPDX-License-Identifier: MIT
#include "TimeHistogram.h"

#include "Truncate.h"

#include <cmath>

namespace {

constexpr int kInside = TimeHistogram::kBinsPerOctave * TimeHistogram::kOctaves;
constexpr int kBelow = 0;
constexpr int kAbove = kInside + 1;

}  // namespace

// Half a bin, and the thousandth of a bin that the position loses as a
// float near the top of the range (its unit there is 1/2048 of a bin).
const double TimeHistogram::kRelativeError = std::exp2(0.501 / kBinsPerOctave) - 1.0;

TimeHistogram::TimeHistogram() : bins_(kInside + 2, 0) {}

void TimeHistogram::add(double milliseconds)
{
    ++count_;
    if (!(milliseconds >= kLowestMilliseconds)) {  // NaN too
        ++bins_[kBelow];
        return;
    }
    const double position = std::log2(milliseconds / kLowestMilliseconds) * kBinsPerOctave;
    const std::int32_t bin = truncateToInt32(static_cast<float>(position));
    // An infinity truncates to INT32_MIN.
    if (bin < 0 || bin >= kInside)
        ++bins_[kAbove];
    else
        ++bins_[static_cast<std::size_t>(bin) + 1];
}

double TimeHistogram::median() const
{
    if (count_ == 0)
        return 0.0;
    const std::uint64_t rank = count_ / 2;
    std::uint64_t before = 0;
    std::size_t bin = 0;
    while (before + bins_[bin] <= rank)
        before += bins_[bin++];
    if (bin == kBelow)
        return kLowestMilliseconds;
    if (bin == kAbove)
        return kLowestMilliseconds * std::exp2(kOctaves);
    return kLowestMilliseconds * std::exp2((static_cast<double>(bin - 1) + 0.5) / kBinsPerOctave);
}
