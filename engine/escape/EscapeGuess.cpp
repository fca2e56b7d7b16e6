// SPDX-License-Identifier: MIT
#include "EscapeGuess.h"

#include "EscapeImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Blocks are halved down to this side; one whose probes still differ has all
// its pixels computed. Measured at 1920 x 1080 over eight windows and
// parameters at maxIter 256, halving on to 2 x 2 took 3 to 16% longer than
// stopping at 4 x 4 and guessed up to half again as many pixels wrong;
// stopping at 8 x 8 guessed fewer wrong but took up to 5% longer again.
constexpr std::uint32_t kSmallest = 4;
// Grid rows of one block row: its 16 rows and the first row below it.
constexpr std::uint32_t kGridRows = kBlock + 1;

enum : std::uint8_t { kUnknown = 0, kRequested = 1, kKnown = 2 };

struct Block {
    std::uint32_t row;  // block row, counted from the first of the call
    std::uint32_t r0;   // within the block row
    std::uint32_t c0;
    std::uint32_t bh;   // cut at the block row's height
};

// What one call needs besides the image, kept by each thread from call to
// call: a band's grids are a few hundred kilobytes, which allocated and
// released per call would cost a page fault every 4 KiB.
struct Scratch {
    std::vector<std::uint32_t> counts;
    std::vector<std::uint8_t> states;
    std::vector<std::uint32_t> wanted;       // per grid row, the columns to compute
    std::vector<std::uint32_t> wantedCount;  // per grid row, how many
    std::vector<std::uint32_t> slots;        // the counts of one batch
    std::vector<float> re;
    std::vector<Block> blocks;
    std::vector<Block> next;
    std::vector<Block> dense;
};

// The probes and pixels of the block rows of one call. Each block row has a
// grid of its own, 17 rows (the last is the first row of the block row
// below, or the row below the image) by the image's width rounded up to 16
// plus one column (the lattice corners right of the last block), so that
// each block row decides from its own probes only. Blocks at level s are
// s x s on the lattice of multiples of s, cut at the block row's height.
class Guess {
public:
    Guess(const GuessImage& image, std::uint64_t first, std::uint32_t count, Scratch& scratch)
        : image_(image),
          first_(first),
          rows_((count + kBlock - 1) / kBlock),
          columns_((image.w + kBlock - 1) / kBlock * kBlock + 1),
          s_(scratch)
    {
        const std::size_t cells = std::size_t{rows_} * kGridRows * columns_;
        s_.counts.resize(cells);
        s_.states.assign(cells, kUnknown);
        s_.wanted.resize(cells);
        s_.wantedCount.assign(std::size_t{rows_} * kGridRows, 0);
        s_.slots.resize(cells);
        s_.re.resize(columns_);
        // Real parts as the block renderer forms them: from each block's
        // fused left edge by the kernel's additions.
        for (std::uint32_t col0 = 0; col0 < columns_; col0 += kBlock) {
            const float x_left = std::fma(image.stepX, static_cast<float>(col0), image.xUL);
            const EscapeSegment seg =
                escapeSegment(x_left, image.stepX * static_cast<float>(kBlock), kBlock, 0.0f, nullptr, 0);
            for (std::uint32_t l = 0; l < kBlock && col0 + l < columns_; ++l)
                s_.re[col0 + l] = seg.start[l];
        }
    }

    void run(std::uint32_t* out)
    {
        std::vector<Block>& blocks = s_.blocks;
        std::vector<Block>& next = s_.next;
        blocks.clear();
        for (std::uint32_t row = 0; row < rows_; ++row)
            for (std::uint32_t c0 = 0; c0 < image_.w; c0 += kBlock)
                blocks.push_back(Block{row, 0, c0, heightOf(row)});
        for (std::uint32_t s = kBlock; !blocks.empty(); s /= 2) {
            for (const Block& b : blocks) {
                want(b.row, b.r0, b.c0);
                want(b.row, b.r0 + b.bh, b.c0);
                want(b.row, b.r0, b.c0 + s);
                want(b.row, b.r0 + b.bh, b.c0 + s);
                want(b.row, b.r0 + b.bh / 2, b.c0 + s / 2);
            }
            computeWanted();
            next.clear();
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                const Block& b = blocks[i];
                // A block of 16 none of whose quarters agree is detail
                // throughout, as at the boundary of a dust: it is computed
                // whole, as the block renderer computes it, rather than in
                // scattered probes with a state kept for every pixel.
                if (s == kBlock / 2 && (i == 0 || !sameParent(blocks[i - 1], b))) {
                    std::size_t end = i;
                    bool anyAgrees = false;
                    for (; end < blocks.size() && sameParent(blocks[end], b); ++end)
                        anyAgrees = anyAgrees || agreed(blocks[end], s);
                    if (!anyAgrees) {
                        const Block d{b.row, 0, b.c0 - b.c0 % kBlock, heightOf(b.row)};
                        // Known already for the probes of its neighbours:
                        // the next batch computes them all.
                        for (std::uint32_t r = 0; r < d.bh; ++r)
                            std::fill_n(&s_.states[at(d.row, r, d.c0)], kBlock, kKnown);
                        dense_.push_back(d);
                        i = end - 1;
                        continue;
                    }
                }
                if (agreed(b, s)) {
                    // The only pixels of the block computed so far are its
                    // own probes; pixels that later levels compute in it
                    // overwrite the guess with their own counts.
                    fill(b, s, count(b.row, b.r0, b.c0));
                } else if (s == kSmallest) {
                    for (std::uint32_t r = b.r0; r < b.r0 + b.bh; ++r)
                        for (std::uint32_t c = b.c0; c < b.c0 + s && c < image_.w; ++c)
                            want(b.row, r, c);
                } else {
                    const std::uint32_t half = s / 2;
                    for (std::uint32_t r = b.r0; r < b.r0 + b.bh; r += half)
                        for (std::uint32_t c = b.c0; c < b.c0 + s && c < image_.w; c += half)
                            next.push_back(Block{b.row, r, c, std::min(half, b.r0 + b.bh - r)});
                }
            }
            std::swap(blocks, next);
        }
        computeWanted();
        for (std::uint32_t row = 0; row < rows_; ++row)
            for (std::uint32_t r = 0; r < heightOf(row); ++r)
                std::memcpy(out + (std::size_t{row} * kBlock + r) * image_.w, &s_.counts[at(row, r, 0)],
                            image_.w * sizeof(std::uint32_t));
    }

private:
    static bool sameParent(const Block& a, const Block& b)
    {
        return a.row == b.row && a.c0 / kBlock == b.c0 / kBlock;
    }

    // Whether the block's five probes have one count.
    bool agreed(const Block& b, std::uint32_t s) const
    {
        const std::uint32_t tl = count(b.row, b.r0, b.c0);
        return count(b.row, b.r0 + b.bh, b.c0) == tl && count(b.row, b.r0, b.c0 + s) == tl &&
               count(b.row, b.r0 + b.bh, b.c0 + s) == tl && count(b.row, b.r0 + b.bh / 2, b.c0 + s / 2) == tl;
    }

    std::size_t at(std::uint32_t row, std::uint32_t r, std::uint32_t c) const
    {
        return (std::size_t{row} * kGridRows + r) * columns_ + c;
    }
    std::uint32_t heightOf(std::uint32_t row) const
    {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlock, image_.h - first_ - row * kBlock));
    }
    std::uint32_t count(std::uint32_t row, std::uint32_t r, std::uint32_t c) const { return s_.counts[at(row, r, c)]; }

    void want(std::uint32_t row, std::uint32_t r, std::uint32_t c)
    {
        const std::size_t i = at(row, r, c);
        if (s_.states[i] != kUnknown)
            return;
        s_.states[i] = kRequested;
        const std::size_t line = std::size_t{row} * kGridRows + r;
        s_.wanted[line * columns_ + s_.wantedCount[line]++] = c;
        ++pending_;
    }

    // Every wanted point's count, sixteen points of one grid row to a chunk,
    // and the dense blocks, all in one batch so that the path has many
    // chunks to interleave.
    void computeWanted()
    {
        if (pending_ == 0 && dense_.empty())
            return;
        std::uint32_t* slots = s_.slots.data();
        std::memset(slots, 0, pending_ * sizeof(std::uint32_t));
        const std::size_t lines = std::size_t{rows_} * kGridRows;
        {
            EscapeQueue queue(image_.cRe, image_.cIm, image_.maxIter);
            for (const Block& d : dense_) {
                float ims[kBlock];
                blockRowIms(ims, first_ + std::uint64_t{d.row} * kBlock, d.bh, image_.yUL, image_.stepY);
                for (std::uint32_t r = 0; r < d.bh; ++r)
                    std::fill_n(&s_.counts[at(d.row, r, d.c0)], kBlock, 0u);
                const float x_left = std::fma(image_.stepX, static_cast<float>(d.c0), image_.xUL);
                queueBlock(queue, &s_.counts[at(d.row, 0, 0)], 0, columns_, 0, d.bh, d.c0, x_left, image_.stepX, ims);
            }
            dense_.clear();
            std::size_t next = 0;
            for (std::size_t line = 0; line < lines; ++line) {
                const std::uint32_t n = s_.wantedCount[line];
                if (n == 0)
                    continue;
                const std::uint32_t* cols = &s_.wanted[line * columns_];
                const std::uint64_t imageRow = first_ + line / kGridRows * kBlock + line % kGridRows;
                const float im = std::fma(-image_.stepY, static_cast<float>(imageRow), image_.yUL);
                for (std::uint32_t i = 0; i < n; i += kBlock) {
                    const std::uint32_t lanes = std::min(kBlock, n - i);
                    EscapeSegment& seg = queue.next();
                    for (std::uint32_t l = 0; l < kBlock; ++l)
                        seg.start[l] = s_.re[cols[i + std::min(l, lanes - 1)]];
                    seg.im[0] = im;
                    seg.step16 = 0.0f;
                    seg.out = slots + next + i;
                    seg.rowStride = 0;
                    seg.rows = 1;
                    seg.width = static_cast<std::int32_t>(lanes);
                }
                next += n;
            }
        }
        std::size_t next = 0;
        for (std::size_t line = 0; line < lines; ++line) {
            const std::uint32_t n = s_.wantedCount[line];
            const std::uint32_t* cols = &s_.wanted[line * columns_];
            for (std::uint32_t i = 0; i < n; ++i) {
                s_.counts[line * columns_ + cols[i]] = slots[next++];
                s_.states[line * columns_ + cols[i]] = kKnown;
            }
            s_.wantedCount[line] = 0;
        }
        pending_ = 0;
    }

    void fill(const Block& b, std::uint32_t s, std::uint32_t value)
    {
        const std::uint32_t width = std::min(s, image_.w - b.c0);
        for (std::uint32_t r = b.r0; r < b.r0 + b.bh; ++r)
            std::fill_n(&s_.counts[at(b.row, r, b.c0)], width, value);
    }

    const GuessImage& image_;
    std::uint64_t first_;
    std::uint32_t rows_;
    std::uint32_t columns_;
    Scratch& s_;
    std::size_t pending_ = 0;
    std::vector<Block>& dense_ = s_.dense;  // blocks of 16 computed whole
};

}  // namespace

bool guessBlockRows(const GuessImage& image, std::uint64_t first, std::uint32_t count, std::uint32_t* out)
try {
    thread_local Scratch scratch;
    Guess(image, first, count, scratch).run(out);
    return true;
} catch (const std::bad_alloc&) {
    return false;
}
