// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CountColours;
class RowSource;
class PngWriter;

struct StreamSettings {
    unsigned threads = 1;
    std::uint32_t bandRows = 16;  // a multiple of the rows' alignment
    int level = 1;                // zlib's compression level
};

struct StreamOutcome {
    bool written = false;
    // Why not: the output's own reason (the PngWriter's file says it) when
    // `outputFailed`, else what ran out.
    bool outputFailed = false;
    std::string problem;
    // Time spent computing rows, summed over the threads.
    std::uint64_t renderNanoseconds = 0;
};

// Renders the image in bands of rows on `threads` threads, each band
// computed, coloured (by `colours` when the rows are raw counts) and
// deflated as soon as a thread is free, and hands the pieces to the writer
// in order. At most a few bands a thread are held at once, whatever the
// height. `progress` (if set) hears, on the calling thread, how many bands
// of how many are written. The writer must have begun; it is not finished.
StreamOutcome streamBands(const RowSource& rows, const CountColours* colours, PngWriter& png,
                          const StreamSettings& settings,
                          const std::function<void(std::uint32_t done, std::uint32_t total)>& progress = {});

// Band height for an image `w` wide: about half a megabyte of pixels, so a
// band stays in the cache from its computation to its compression, and a
// 2160-row picture has dozens of bands to share among threads.
std::uint32_t bandRowsFor(std::uint32_t w, std::uint32_t alignment);
