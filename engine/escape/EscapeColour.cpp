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
    table_.reset(static_cast<std::uint32_t*>(std::malloc((period + 1) * sizeof(std::uint32_t))));
    if (!table_)
        return;
    // Slot r holds the colour of the counts r, r + period, ... for r from 1
    // to period - 1; slot 0 the count 0 (black) and slot `period` the
    // multiples of the period, which only the count 0 does not share.
    for (std::uint32_t r = 0; r <= period; ++r)
        table_[r] = r;
    colorizer.colorizeScanLineWithBuffer(table_.get(), static_cast<std::int32_t>(period + 1));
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
    const std::uint32_t* table = table_.get();
    const std::uint32_t period = period_;
    for (std::uint64_t j = 0; j < count; ++j) {
        const std::uint32_t n = words[j];
        // Counts below maxIter are mostly below the period: one look-up, no
        // division, and no branch on the 0 of the set's inside, which at its
        // edge would be mispredicted pixel after pixel.
        if (n < period) [[likely]] {
            words[j] = table[n];
        } else {
            const std::uint32_t r = n % period;
            words[j] = table[r == 0 ? period : r];
        }
    }
}
