// SPDX-License-Identifier: MIT
#pragma once

#include "EscapeColour.h"
#include "FreeDeleter.h"
#include "Julia.h"
#include "RowSource.h"

#include <cstdint>
#include <memory>

// How an escape-time image is computed.
enum class EscapeKind {
    Block,     // blocks of 16 x 16, every pixel computed, coloured
    ScanLine,  // row by row, rows placed by running subtraction, coloured
    Smooth,    // twice the samples across, three sample rows blurred into each row
    Timed,     // blocks whose five probes agree filled with 320; raw counts
    Guess,     // blocks whose five probes agree filled with their count, the
               // others halved until they agree or are small; coloured
};

// What an escape-time image is of: the parameter c, the plane window (upper
// left corner, width and height) and the iteration limit.
struct EscapeView {
    float cRe;
    float cIm;
    float xUL;
    float yUL;
    float xW;
    float yW;
    std::int32_t maxIter;
};

// The engine's own: its c, window and maxIter.
EscapeView escapeViewOf(const Julia& julia);

// Any range of rows of one w x h escape-time image, each row computed with
// exactly the arithmetic of the whole image: the block lattice's fused
// coordinates, the scan lines' running subtraction (taken from a table of
// the running values, never from a window moved per range), and for the
// smooth mode the sample rows around a range's edges computed again. So an
// image cut into ranges, rendered in any order and on any number of threads,
// is the whole image to the bit.
//
// rows() only reads this object and the colorizer, so it may run on several
// threads at once.
class EscapeRows final : public RowSource {
public:
    // The colorizer must outlive this object; Timed needs none (null).
    EscapeRows(const EscapeView& view, const Colorizer* colorizer, EscapeKind kind, std::uint32_t w,
               std::uint32_t h);
    // The engine's view and colorizer, read now.
    EscapeRows(const Julia& julia, EscapeKind kind, std::uint32_t w, std::uint32_t h)
        : EscapeRows(escapeViewOf(julia), julia.colorizer.get(), kind, w, h)
    {
    }

    // False when a table could not be allocated; rows() then does nothing.
    bool valid() const { return valid_; }

    // Rows first to first + count - 1 into `out`, count * w words, row-major:
    // PackedColor words, raw counts for Timed. Ranges of Timed and Guess start
    // at a multiple of kAlign and end at one or at h, since a block decides
    // from probes in its own rows. False (out unspecified) when a scratch
    // buffer could not be allocated.
    bool rows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const override;

    // The row alignment that ranges of this kind need: 16 or 1.
    std::uint32_t alignment() const override;

    std::uint32_t width() const override { return w_; }
    std::uint32_t height() const override { return h_; }

    static constexpr std::uint32_t kAlign = 16;

private:
    bool blockRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const;
    bool scanRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const;
    bool smoothRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const;
    bool timedRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const;
    bool guessRows(std::uint64_t first, std::uint32_t count, std::uint32_t* out) const;

    // The running value of row k: yUL less k subtractions of step_y, k <= h.
    float runningY(std::uint64_t k) const;

    EscapeKind kind_;
    std::uint32_t w_;
    std::uint32_t h_;
    float c_;
    float ci_;
    float xUL_;
    float yUL_;
    float xW_;
    float yW_;
    std::int32_t maxIter_;
    float stepX_;
    float stepY_;
    const Colorizer* colorizer_;
    std::unique_ptr<CountColours> colours_;
    // Every 64th running value; the rows between are reached by at most 63
    // more subtractions, the same float operations as one long run.
    std::unique_ptr<float[], FreeDeleter> runningEvery64_;
    bool valid_ = false;
};
