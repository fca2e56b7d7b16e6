// SPDX-License-Identifier: MIT
#include "EscapeRows.h"

#include "EscapeGuess.h"
#include "EscapeImage.h"
#include "EscapeKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Rows computed before they are coloured: enough chunks in one batch for the
// path to interleave even when a row is a single chunk, few enough that the
// rows are still in the cache when they are coloured.
constexpr std::uint32_t kRowsPerBatch = 8;
// Row k's running y is entry k / 64 followed by k % 64 subtractions. For example, row 130 starts
// from entry 2 (row 128) and subtracts twice.
constexpr std::uint32_t kCheckpoint = 64;
// timedRows writes this value into every pixel of a block whose five probes agree, whatever count
// they agreed on.
constexpr std::uint32_t kUniformFill = 320;

using Words = std::unique_ptr<std::uint32_t[], FreeDeleter>;

// Uncleared storage from malloc, null on failure; smoothRows checks each of its three buffers.
Words words(std::uint64_t count)
{
    return Words(static_cast<std::uint32_t*>(std::malloc(count * sizeof(std::uint32_t))));
}

// A coordinate in one fused rounding from the origin, so it depends only on its index and never on
// the range being rendered. down subtracts because imaginary parts fall going down: step 0.5,
// index 3 and origin 1 give -0.5.
float along(float step, std::uint64_t index, float origin) { return std::fma(step, static_cast<float>(index), origin); }

float down(float step, std::uint64_t index, float origin) { return std::fma(-step, static_cast<float>(index), origin); }

}  // namespace

// julia.c and julia.ci become the real and imaginary parts of c; maxIter is narrowed to a signed
// 32-bit count.
EscapeView escapeViewOf(const Julia& julia)
{
    return EscapeView{julia.c, julia.ci, julia.xUL, julia.yUL, julia.xW, julia.yW,
                      static_cast<std::int32_t>(julia.maxIter)};
}

// Each early return below leaves valid_ false, so rows() will do nothing.
EscapeRows::EscapeRows(const EscapeView& view, const Colorizer* colorizer, EscapeKind kind, std::uint32_t w,
                       std::uint32_t h)
    : kind_(kind),
      w_(w),
      h_(h),
      c_(view.cRe),
      ci_(view.cIm),
      xUL_(view.xUL),
      yUL_(view.yUL),
      xW_(view.xW),
      yW_(view.yW),
      maxIter_(view.maxIter),
      stepX_(view.xW / static_cast<float>(w)),
      stepY_(view.yW / static_cast<float>(h)),
      colorizer_(colorizer)
{
    // The smooth mode's sample rows are 2w + 16 points, a signed 32-bit width.
    if (w > (kind == EscapeKind::Smooth ? (INT32_MAX - 16) / 2 : INT32_MAX - 16))
        return;
    // Only the running-subtraction kinds need the table. h / 64 + 1 entries cover rows 0 to h
    // inclusive, because smooth's last Below sits at row h. For example, h = 128 stores rows 0, 64
    // and 128: three entries.
    if (kind == EscapeKind::ScanLine || kind == EscapeKind::Smooth) {
        const std::uint64_t checkpoints = h / kCheckpoint + 1;
        runningEvery64_.reset(static_cast<float*>(std::malloc(checkpoints * sizeof(float))));
        if (!runningEvery64_)
            return;
        float y = yUL_;
        // One unbroken run of subtractions, recorded at every 64th step, so each checkpoint is the
        // float the whole image's running loop reaches.
        for (std::uint64_t k = 0; k <= h; ++k) {
            if (k % kCheckpoint == 0)
                runningEvery64_[k / kCheckpoint] = y;
            y = y - stepY_;
        }
    }
    // Every kind but Timed colours its output, so a missing colorizer leaves the object invalid;
    // Timed gets no CountColours.
    if (kind != EscapeKind::Timed) {
        if (!colorizer_)
            return;
        colours_ = std::make_unique<CountColours>(*colorizer_);
    }
    valid_ = true;
}

// Timed and Guess blocks decide from probes in their own 16 rows, so their ranges must start on a
// block boundary. The other kinds compute each row from its index alone.
std::uint32_t EscapeRows::alignment() const
{
    return kind_ == EscapeKind::Timed || kind_ == EscapeKind::Guess ? kAlign : 1;
}

// Starts from the checkpoint at or below k and repeats the subtractions between them; k = h is
// allowed because the table has entry h / 64.
float EscapeRows::runningY(std::uint64_t k) const
{
    float y = runningEvery64_[k / kCheckpoint];
    for (std::uint64_t i = k - k % kCheckpoint; i < k; ++i)
        y = y - stepY_;
    return y;
}

bool EscapeRows::rows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const
{
    // An invalid object gives false; an empty range or zero width gives true without touching out.
    if (!valid_ || count == 0 || w_ == 0)
        return valid_;
    // Points that stay bounded leave their slots as they were: 0.
    std::memset(out, 0, std::uint64_t{count} * w_ * sizeof(std::uint32_t));
    switch (kind_) {
    case EscapeKind::Block:
        return blockRows(first, count, out);
    case EscapeKind::ScanLine:
        return scanRows(first, count, out);
    case EscapeKind::Smooth:
        return smoothRows(first, count, out);
    case EscapeKind::Timed:
        return timedRows(first, count, out);
    case EscapeKind::Guess:
        return guessRows(first, count, out);
    }
    // Reached only for a value outside the enum.
    return false;
}

bool EscapeRows::blockRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const
{
    const std::uint64_t end = first + count;
    // Block by block as the whole image goes, each block cut to the range (a
    // row's arithmetic depends only on its own index), and each block row
    // coloured while it is in the cache.
    EscapeQueue queue(c_, ci_, maxIter_);
    // Starts at the block boundary at or before first. A range from row 20 begins with the block
    // at 16, cut to rows 20 to 31, on the same lattice the whole image uses.
    for (std::uint64_t row0 = first - first % kBlock; row0 < end; row0 += kBlock) {
        const std::uint64_t top = std::max(row0, first);
        const std::uint64_t bottom = std::min(row0 + kBlock, end);
        float ims[kBlock];
        blockRowIms(ims, top, static_cast<std::uint32_t>(bottom - top), yUL_, stepY_);
        for (std::uint64_t col0 = 0; col0 < w_; col0 += kBlock) {
            const float x_left = along(stepX_, col0, xUL_);
            // The top row is passed as row0 and first as firstRow, so the block lands at (top -
            // first) * w. In the rightmost block, columns past w are computed but not stored.
            queueBlock(queue, out, first, w_, top, static_cast<std::uint32_t>(bottom - top), col0, x_left, stepX_,
                       ims);
        }
        // The queue computes only when flushed, so colouring before this would read the cleared
        // zeros.
        queue.flush();
        colours_->colour(out + (top - first) * w_, (bottom - top) * w_);
    }
    return true;
}

bool EscapeRows::scanRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const
{
    // The cast fits because the constructor rejected wider widths.
    const std::int32_t width = static_cast<std::int32_t>(w_);
    EscapeQueue queue(c_, ci_, maxIter_);
    // y continues by subtraction from the range's checkpointed start, matching the whole image's
    // run row for row.
    float y = runningY(first);
    for (std::uint32_t k0 = 0; k0 < count; k0 += kRowsPerBatch) {
        // Batches of eight rows, the last one shorter: count 20 gives 8, 8 and 4.
        const std::uint32_t rows = std::min(kRowsPerBatch, count - k0);
        for (std::uint32_t k = k0; k < k0 + rows; ++k) {
            queue.add(escapeSegment(xUL_, xW_, width, y, out + std::uint64_t{k} * w_, width));
            y = y - stepY_;
        }
        queue.flush();
        colours_->colour(out + std::uint64_t{k0} * w_, std::uint64_t{rows} * w_);
    }
    return true;
}

bool EscapeRows::smoothRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const
{
    // 2w + 16 samples at half-pixel spacing hx. For example, w = 100 gives 216 samples over a span
    // of xW * 216 / 200, running past the window's right edge.
    const std::uint64_t W2 = 2 * std::uint64_t{w_} + 16;
    const std::int32_t sampleWidth = static_cast<std::int32_t>(W2);
    const float hx = xW_ / static_cast<float>(2 * std::uint64_t{w_});
    const float span = hx * static_cast<float>(W2);
    // The Row sample at y - hy is the pixel's middle, half a step below its upper edge.
    const float hy = stepY_ * 0.5f;
    Words above = words(W2), row = words(W2), below = words(W2);
    if (!above || !row || !below)
        return false;

    // Sample rows at each pixel's upper edge (Above), middle (Row) and lower
    // edge (Below), so the vertical 1-2-1 is centred on the pixel like the
    // horizontal one. A pixel's lower edge is the next pixel's upper edge:
    // Below becomes the next Above. A range's first Above is the Below of
    // the row before it, computed again here at the same running value.
    auto compute = [&](std::initializer_list<std::pair<std::uint32_t*, float>> rows) {
        // Each call has its own queue, flushed before colouring. Buffers are cleared first because
        // bounded points leave their slots untouched, and the buffers are reused from row to row.
        EscapeQueue queue(c_, ci_, maxIter_);
        for (const auto& [buffer, y] : rows) {
            std::memset(buffer, 0, W2 * sizeof(std::uint32_t));
            queue.add(escapeSegment(xUL_, span, sampleWidth, y, buffer, sampleWidth));
        }
        queue.flush();
        for (const auto& [buffer, y] : rows)
            colours_->colour(buffer, W2);
    };
    float y = runningY(first);
    compute({{above.get(), y}});
    for (std::uint32_t k = 0; k < count; ++k) {
        const float yNext = y - stepY_;
        compute({{row.get(), y - hy}, {below.get(), yNext}});
        colorizer_->lightBlurWithOutput(out + std::uint64_t{k} * w_, w_, row.get(), above.get(), below.get());
        // Only the pointers swap: the old Above buffer is reused as the next Below and cleared by
        // compute.
        std::swap(above, below);
        y = yNext;
    }
    return true;
}

bool EscapeRows::timedRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const
{
    EscapeQueue queue(c_, ci_, maxIter_);
    // Blocks start at first itself, which alignment() keeps a multiple of 16. bh is cut only by h:
    // h = 40 and row0 = 32 give bh = 8.
    for (std::uint64_t row0 = first; row0 < first + count; row0 += kBlock) {
        const std::uint32_t bh = static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, h_ - row0));
        const float y_top = down(stepY_, row0, yUL_);
        // The bottom and right probes are the first row and column of the next blocks, the lattice
        // corners. With bh = 8, the middle probe sits at row0 + 4.
        const float y_bottom = down(stepY_, row0 + bh, yUL_);
        const float y_mid = down(stepY_, row0 + bh / 2, yUL_);
        float ims[kBlock];
        blockRowIms(ims, row0, bh, yUL_, stepY_);
        for (std::uint64_t col0 = 0; col0 < w_; col0 += kBlock) {
            const float x_left = along(stepX_, col0, xUL_);
            const float x_right = along(stepX_, col0 + kBlock, xUL_);
            const float x_mid = along(stepX_, col0 + kBlock / 2, xUL_);
            // Five scalar probes per block, computed at once, outside the queue.
            const std::int32_t tl = juliaPixel(c_, ci_, x_left, y_top, maxIter_);
            const std::int32_t bl = juliaPixel(c_, ci_, x_left, y_bottom, maxIter_);
            const std::int32_t tr = juliaPixel(c_, ci_, x_right, y_top, maxIter_);
            const std::int32_t br = juliaPixel(c_, ci_, x_right, y_bottom, maxIter_);
            const std::int32_t m = juliaPixel(c_, ci_, x_mid, y_mid, maxIter_);
            if (tl == bl && tr == br && tl == tr && tl == m) {
                // Cut to the image's right edge: w = 40 and col0 = 32 give 8 columns.
                const std::uint64_t columns = std::min<std::uint64_t>(kBlock, w_ - col0);
                for (std::uint64_t row = row0; row < row0 + bh; ++row)
                    std::fill_n(out + (row - first) * w_ + col0, columns, kUniformFill);
            } else {
                // Blocks left in the queue are computed by its destructor, before the caller sees
                // true; Timed leaves the counts uncoloured.
                queueBlock(queue, out, first, w_, row0, bh, col0, x_left, stepX_, ims);
            }
        }
    }
    return true;
}

bool EscapeRows::guessRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const
{
    const GuessImage image{c_, ci_, maxIter_, xUL_, yUL_, stepX_, stepY_, w_, h_};
    // False only when guessBlockRows cannot get its scratch memory; out is then not coloured.
    if (!guessBlockRows(image, first, count, out))
        return false;
    // The whole range is coloured in one pass, after every block row of it has been computed.
    colours_->colour(out, std::uint64_t{count} * w_);
    return true;
}
