// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Rows of an image that can be computed in any ranges, in any order and on
// any number of threads at once, each range exactly as in the whole image:
// what the band streamer of tesmora-render divides among its threads.
class RowSource {
public:
    virtual ~RowSource() = default;

    // Rows first to first + count - 1 into `out`, count * width() words,
    // row-major. Ranges start at a multiple of alignment() and end at one or
    // at height(). False (out unspecified) when scratch memory could not be
    // had.
    virtual bool rows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const = 0;
    virtual std::uint32_t alignment() const = 0;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
};
