// SPDX-License-Identifier: MIT
#include "EscapeImage.h"
#include "EscapeKernels.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

// The count written raw into every pixel of a block whose five probes agree.
constexpr std::uint32_t kUniformFill = 320;

// The coordinate at index, as step * index + origin rounded once.
float along(float step, std::uint64_t index, float origin) { return std::fma(step, static_cast<float>(index), origin); }

// The same going downward: image rows move toward smaller y.
float down(float step, std::uint64_t index, float origin) { return std::fma(-step, static_cast<float>(index), origin); }

}  // namespace

// Block guessing. For each kBlock square, escape counts are taken at its four corners and its
// centre. If all five match, the block is filled with kUniformFill; if not, the whole block is
// queued. The image is left as counts, not colours, and the time taken is printed.
PixelImage juliaSolidGuessingWithSize(std::uint32_t w, std::uint32_t h, float c_re, float c_im,
                                      float x_ul, float y_ul, float x_width, float y_height,
                                      std::int32_t maxIter)
{
    PixelImage image = escapeImage(w, h);
    if (!image)
        return nullptr;
    const float step_x = x_width / static_cast<float>(w);
    const float step_y = y_height / static_cast<float>(h);

    // A monotonic clock: a wall clock set back during the loop would report
    // a negative or absurd time.
    const auto start = std::chrono::steady_clock::now();
    {
        EscapeQueue queue(c_re, c_im, maxIter);
        for (std::uint64_t row0 = 0; row0 < h; row0 += kBlock) {
            const std::uint32_t bh = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, h - row0));
            const float y_top = down(step_y, row0, y_ul);
            // The bottom and right probes lie one pixel past the block, on the next block's first
            // row and column; for an edge block they can fall outside the image.
            const float y_bottom = down(step_y, row0 + bh, y_ul);
            const float y_mid = down(step_y, row0 + bh / 2, y_ul);
            for (std::uint64_t col0 = 0; col0 < w; col0 += kBlock) {
                const float x_left = along(step_x, col0, x_ul);
                const float x_right = along(step_x, col0 + kBlock, x_ul);
                const float x_mid = along(step_x, col0 + kBlock / 2, x_ul);
                const std::int32_t tl = juliaPixel(c_re, c_im, x_left, y_top, maxIter);
                const std::int32_t bl = juliaPixel(c_re, c_im, x_left, y_bottom, maxIter);
                const std::int32_t tr = juliaPixel(c_re, c_im, x_right, y_top, maxIter);
                const std::int32_t br = juliaPixel(c_re, c_im, x_right, y_bottom, maxIter);
                const std::int32_t m = juliaPixel(c_re, c_im, x_mid, y_mid, maxIter);
                if (tl == bl && tr == br && tl == tr && tl == m) {
                    // For the last block column, the fill is clipped to the image's width.
                    const std::uint64_t columns = std::min<std::uint64_t>(kBlock, w - col0);
                    for (std::uint64_t row = row0; row < row0 + bh; ++row)
                        std::fill_n(image.get() + row * w + col0, columns, kUniformFill);
                } else {
                    queueBlock(queue, image.get(), w, row0, bh, col0, x_left, step_x, y_ul, step_y);
                }
            }
        }
    }
    // The queue's scope ends before this point, so the measured time includes all of its work.
    const auto end = std::chrono::steady_clock::now();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    std::printf("Nanoseconds Taken: %" PRIu64 "\n", static_cast<std::uint64_t>(ns));
    return image;
}
