// SPDX-License-Identifier: MIT
#include "EscapeColour.h"
#include "EscapeImage.h"
#include "Julia.h"

#include "Truncate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Rows computed before they are coloured: enough chunks in one batch for the
// path to interleave even when a row is a single chunk.
constexpr std::uint32_t kRowsPerBatch = 8;

// The image's pixel width and height as unsigned counts.
struct Geometry {
    std::uint32_t w;
    std::uint32_t h;
};

Geometry pixelsOf(Size size) { return Geometry{truncateToUInt32(size.width), truncateToUInt32(size.height)}; }

// Rows first to first + rows - 1 sit next to each other in memory, so they are coloured as one run
// of rows * w words; the 64-bit offset keeps first * w from overflowing 32 bits.
void colourRows(const CountColours& colours, std::uint32_t* image, std::uint32_t w, std::uint64_t first,
                std::uint64_t rows)
{
    colours.colour(image + first * w, rows * w);
}

using SampleRow = std::unique_ptr<std::uint32_t[], FreeDeleter>;

}  // namespace

// frameNum goes to the block renderer, which ignores it.
PixelImage Julia::juliaWithSize(Size size, std::uint32_t frameNum) { return juliaSolidGuessingWithSize(size, frameNum); }

// Queues every kBlock-square block of the image as escape work; the inner scope ends the queue
// before the counts are coloured in one pass over all h rows.
PixelImage Julia::juliaSolidGuessingWithSize(Size size, std::uint32_t)
{
    const auto [w, h] = pixelsOf(size);
    PixelImage image = escapeImage(w, h);
    if (!image)
        return nullptr;
    const float step_x = xW / static_cast<float>(w);
    const float step_y = yW / static_cast<float>(h);
    {
        EscapeQueue queue(c, ci, static_cast<std::int32_t>(maxIter));
        for (std::uint64_t row0 = 0; row0 < h; row0 += kBlock) {
            // The bottom block row may be shorter than kBlock: its height is whatever h - row0
            // leaves.
            const std::uint32_t bh = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, h - row0));
            for (std::uint64_t col0 = 0; col0 < w; col0 += kBlock) {
                // The block's left edge is col0 * step_x + xUL, rounded once by the fma.
                const float x_left = std::fma(step_x, static_cast<float>(col0), xUL);
                queueBlock(queue, image.get(), w, row0, bh, col0, x_left, step_x, yUL, step_y);
            }
        }
    }
    colourRows(CountColours(*colorizer), image.get(), w, 0, h);
    return image;
}

PixelImage Julia::juliaScanLineWithSize(Size size, std::uint32_t)
{
    const auto [w, h] = pixelsOf(size);
    // The anti-aliased sample rows are 2w + 16 points, a signed 32-bit width.
    if (w > (antiAlias ? (INT32_MAX - 16) / 2 : INT32_MAX))
        return nullptr;
    PixelImage image = escapeImage(w, h);
    if (!image)
        return nullptr;
    const float step_y = yW / static_cast<float>(h);
    const std::int32_t iterations = static_cast<std::int32_t>(maxIter);
    const std::int32_t width = static_cast<std::int32_t>(w);

    const CountColours colours(*colorizer);
    if (!antiAlias) {
        EscapeQueue queue(c, ci, iterations);
        float y = yUL;
        // Rows are queued in batches of kRowsPerBatch, flushed, then coloured; with h = 20 the
        // batches are 8, 8 and 4 rows.
        for (std::uint64_t k0 = 0; k0 < h; k0 += kRowsPerBatch) {
            const std::uint64_t rows = std::min<std::uint64_t>(kRowsPerBatch, h - k0);
            for (std::uint64_t k = k0; k < k0 + rows; ++k) {
                queue.add(escapeSegment(xUL, xW, width, y, image.get() + k * w, width));
                // y moves down one pixel for each row by repeated subtraction, so its error builds
                // up over the rows.
                y = y - step_y;
            }
            queue.flush();
            colourRows(colours, image.get(), w, k0, rows);
        }
        return image;
    }

    // Samples are spaced half a pixel apart (hx). Output pixel i is centred on sample 2i + 1, and
    // the blur reads samples 2i to 2i + 2. With w = 100 there are 216 samples, and the highest one
    // read is 200.
    const std::uint32_t W2 = 2 * w + 16;
    const std::int32_t sampleWidth = static_cast<std::int32_t>(W2);
    const float hx = xW / static_cast<float>(2 * w);
    const float span = hx * static_cast<float>(W2);
    const float hy = step_y * 0.5f;
    // All three sample rows are freed by FreeDeleter on every return path, the early ones
    // included.
    SampleRow above(static_cast<std::uint32_t*>(std::malloc(W2 * sizeof(std::uint32_t))));
    SampleRow row(static_cast<std::uint32_t*>(std::malloc(W2 * sizeof(std::uint32_t))));
    SampleRow below(static_cast<std::uint32_t*>(std::malloc(W2 * sizeof(std::uint32_t))));
    if (!above || !row || !below)
        return nullptr;
    std::printf("%f %f %d\n", static_cast<double>(xW), static_cast<double>(span), width);

    // Sample rows at each pixel's upper edge (Above), middle (Row) and lower
    // edge (Below), so the vertical 1-2-1 is centred on the pixel like the
    // horizontal one. A pixel's lower edge is the next pixel's upper edge:
    // Below becomes the next Above and is never computed twice.
    auto compute = [&](std::initializer_list<std::pair<std::uint32_t*, float>> rows) {
        EscapeQueue queue(c, ci, iterations);
        for (const auto& [buffer, y] : rows) {
            std::memset(buffer, 0, W2 * sizeof(std::uint32_t));
            queue.add(escapeSegment(xUL, span, sampleWidth, y, buffer, sampleWidth));
        }
        queue.flush();
        // Colouring waits for the flush, because the counts exist only after it.
        for (const auto& [buffer, y] : rows)
            colours.colour(buffer, W2);
    };
    float y = yUL;
    // The first Above is the top edge of row 0; after that each step needs only the middle row and
    // the lower edge.
    compute({{above.get(), y}});
    for (std::uint64_t k = 0; k < h; ++k) {
        const float yNext = y - step_y;
        compute({{row.get(), y - hy}, {below.get(), yNext}});
        colorizer->lightBlurWithOutput(image.get() + k * w, w, row.get(), above.get(), below.get());
        // After the swap, the old Above buffer becomes the next Below; compute clears it and fills
        // it again before it is read.
        std::swap(above, below);
        y = yNext;
    }
    return image;
}
