// SPDX-License-Identifier: MIT
#include "EscapeImage.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

PixelImage escapeImage(std::uint32_t w, std::uint32_t h)
{
    const std::uint64_t words = std::uint64_t{w} * h;
    if (words > SIZE_MAX / sizeof(std::uint32_t))
        return nullptr;
    // Zero words still allocate one. The rows are cleared as they are
    // computed, while they are in the cache.
    return PixelImage(static_cast<std::uint32_t*>(std::malloc((words == 0 ? 1 : words) * sizeof(std::uint32_t))));
}

void blockRowIms(float* ims, std::uint64_t row0, std::uint32_t bh, float y_ul, float step_y)
{
    for (std::uint32_t i = 0; i < bh; ++i)
        ims[i] = std::fma(-step_y, static_cast<float>(row0 + i), y_ul);
}

void queueBlock(EscapeQueue& queue, std::uint32_t* rows, std::uint64_t firstRow, std::uint32_t w,
                std::uint64_t row0, std::uint32_t bh, std::uint64_t col0, float x_left, float step_x,
                const float* ims)
{
    const std::uint64_t left = w - col0;
    const std::int32_t store = static_cast<std::int32_t>(left < kBlock ? left : kBlock);
    // Every row of a block has the same real parts: one segment of bh lines.
    EscapeSegment& segment = queue.next();
    setEscapeSegment(segment, x_left, step_x * static_cast<float>(kBlock), kBlock, 0.0f,
                     rows + (row0 - firstRow) * w + col0, store);
    segment.rows = static_cast<std::int32_t>(bh);
    segment.rowStride = w;
    std::memcpy(segment.im, ims, bh * sizeof(float));
}
