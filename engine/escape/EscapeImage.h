// SPDX-License-Identifier: MIT
#pragma once

#include "EscapeQueue.h"
#include "Julia.h"

#include <cstdint>

// Blocks are one chunk of the kernel wide and as many rows high, fewer in
// the last block row of an image whose height is not a multiple of it.
inline constexpr std::uint32_t kBlock = 16;

// A w x h image from the C allocator, not yet cleared, or null when it
// cannot be had (including a size whose byte count does not fit). An image
// with no pixels still gets one word, so that null always means failure.
PixelImage escapeImage(std::uint32_t w, std::uint32_t h);

// The imaginary parts of the bh rows from row0: y_ul - step_y * row, each
// in one rounding. Every block of a block row shares them.
void blockRowIms(float* ims, std::uint64_t row0, std::uint32_t bh, float y_ul, float step_y);

// Queues the bh rows of the block whose upper-left pixel is (col0, row0):
// each row one chunk of 16 points from x_left at step_x spacing, at the
// imaginary parts `ims` (blockRowIms). `rows` holds the image rows from
// `firstRow` on, w words each. Columns at or beyond w are computed but not
// stored.
void queueBlock(EscapeQueue& queue, std::uint32_t* rows, std::uint64_t firstRow, std::uint32_t w,
                std::uint64_t row0, std::uint32_t bh, std::uint64_t col0, float x_left, float step_x,
                const float* ims);
