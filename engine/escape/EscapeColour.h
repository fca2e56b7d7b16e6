// SPDX-License-Identifier: MIT
#pragma once

#include "Colorizer.h"
#include "FreeDeleter.h"

#include <cstdint>
#include <memory>

// Colours counts exactly as the colorizer's colorizeScanLineWithBuffer does,
// by looking them up in one period of its palette coloured once. A count's
// colour depends only on the count modulo the period (where two segments
// meet, both give the point's own colour), so the table gives the same words
// as the segment walk without its division per word.
class CountColours {
public:
    explicit CountColours(const Colorizer& colorizer);

    void colour(std::uint32_t* words, std::uint64_t count) const;

private:
    const Colorizer& colorizer_;
    std::uint32_t period_ = 0;
    // Null when the palette's period is too long to be worth a table, or the
    // table cannot be had: the colorizer then colours the words itself.
    std::unique_ptr<std::uint32_t[], FreeDeleter> table_;
};
