// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

// A picture kept in memory, 32 bits a pixel (0xFFRRGGBB, the layout of
// QImage::Format_RGB32), `stride` pixels a row (a multiple of kRunLength),
// the top row first; and what of it changed since the last frame handed to
// a surface, in runs of kRunLength pixels of a row: run r holds the pixels
// from r x kRunLength on (those beyond `width` are not shown).
struct RasterFrame {
    static constexpr int kRunLength = 16;

    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    // Everything may have changed (a new or cleared picture).
    bool whole = true;
    std::span<const std::uint32_t> changedRuns;
};
