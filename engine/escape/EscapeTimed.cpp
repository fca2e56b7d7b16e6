// SPDX-License-Identifier: MIT
#include "EscapeImage.h"
#include "EscapeKernels.h"
#include "EscapeRows.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>

PixelImage juliaSolidGuessingWithSize(std::uint32_t w, std::uint32_t h, float c_re, float c_im,
                                      float x_ul, float y_ul, float x_width, float y_height,
                                      std::int32_t maxIter)
{
    const EscapeRows rows(EscapeView{c_re, c_im, x_ul, y_ul, x_width, y_height, maxIter}, nullptr,
                          EscapeKind::Timed, w, h);
    PixelImage image = escapeImage(w, h);
    if (!rows.valid() || !image)
        return nullptr;
    // A monotonic clock: a wall clock set back during the loop would report
    // a negative or absurd time.
    const auto start = std::chrono::steady_clock::now();
    rows.rows(0, h, image.get());
    const auto end = std::chrono::steady_clock::now();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count();
    std::printf("Nanoseconds Taken: %" PRIu64 "\n", static_cast<std::uint64_t>(ns));
    return image;
}
