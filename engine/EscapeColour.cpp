// SPDX-License-Identifier: MIT
#include "EscapeColour.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr std::uint32_t kLongestTable = 1u << 16;

}  // namespace

CountColours::CountColours(const Colorizer& colorizer)
    : colorizer_(colorizer)
{
    if (colorizer.gradientPointCount == 0)
        return;
    const std::uint32_t period = colorizer.gradientPoints[colorizer.gradientPointCount - 1].position;
    if (period == 0 || period > kLongestTable)
        return;
    table_.reset(static_cast<std::uint32_t*>(std::malloc(period * sizeof(std::uint32_t))));
    if (!table_)
        return;
    // Slot r holds the colour of the counts r, r + period, ...; slot 0 that
    // of period itself, since only the count 0 stays black.
    table_[0] = period;
    for (std::uint32_t r = 1; r < period; ++r)
        table_[r] = r;
    colorizer.colorizeScanLineWithBuffer(table_.get(), static_cast<std::int32_t>(period));
    period_ = period;
}

void CountColours::colour(std::uint32_t* words, std::uint64_t count) const
{
    if (!table_) {
        while (count > 0) {
            const std::uint64_t piece = count < INT32_MAX ? count : INT32_MAX;
            colorizer_.colorizeScanLineWithBuffer(words, static_cast<std::int32_t>(piece));
            words += piece;
            count -= piece;
        }
        return;
    }
    for (std::uint64_t j = 0; j < count; ++j) {
        const std::uint32_t n = words[j];
        if (n == 0)
            continue;
        // Counts below maxIter are mostly below the period: no division.
        words[j] = table_[n < period_ ? n : n % period_];
    }
}
