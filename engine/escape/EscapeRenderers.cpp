// SPDX-License-Identifier: MIT
#include "EscapeImage.h"
#include "EscapeRows.h"
#include "Julia.h"

#include "Truncate.h"

#include <cstdio>

namespace {

// The whole image as one range of rows: the same entry that renders bands.
PixelImage wholeImage(const Julia& julia, EscapeKind kind, Size size)
{
    // The sizes go through truncateToUInt32; EscapeRows then rejects widths too wide for the
    // kernels' signed widths. An invalid object or a failed allocation yields null.
    const std::uint32_t w = truncateToUInt32(size.width);
    const std::uint32_t h = truncateToUInt32(size.height);
    const EscapeRows rows(julia, kind, w, h);
    if (!rows.valid())
        return nullptr;
    PixelImage image = escapeImage(w, h);
    if (!image)
        return nullptr;
    // Prints the window width, the sample-row span (the half-pixel step times 2w + 16, the same as
    // smoothRows computes) and w.
    if (kind == EscapeKind::Smooth) {
        const float hx = julia.xW / static_cast<float>(2 * std::uint64_t{w});
        const float span = hx * static_cast<float>(2 * std::uint64_t{w} + 16);
        std::printf("%f %f %d\n", static_cast<double>(julia.xW), static_cast<double>(span), static_cast<int>(w));
    }
    if (!rows.rows(0, h, image.get()))
        return nullptr;
    return image;
}

}  // namespace

// The default entry renders the Block kind; frameNum is unused.
PixelImage Julia::juliaWithSize(Size size, std::uint32_t frameNum) { return juliaSolidGuessingWithSize(size, frameNum); }

PixelImage Julia::juliaSolidGuessingWithSize(Size size, std::uint32_t)
{
    return wholeImage(*this, EscapeKind::Block, size);
}

PixelImage Julia::juliaScanLineWithSize(Size size, std::uint32_t)
{
    return wholeImage(*this, antiAlias ? EscapeKind::Smooth : EscapeKind::ScanLine, size);
}
