// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The image that solid guessing computes rows of, as the block renderer
// places its pixels.
struct GuessImage {
    float cRe;
    float cIm;
    std::int32_t maxIter;
    float xUL;
    float yUL;
    float stepX;
    float stepY;
    std::uint32_t w;
    std::uint32_t h;
};

// Raw counts of the block rows from `first` (a multiple of 16) for `count`
// rows (a multiple of 16, or up to h) into `out`, count * w words:
// solid guessing. Every block of 16 x 16 probes its four lattice corners
// (the first pixel of the next block to the right and of the next block row)
// and its middle; when the five counts agree the block takes that count,
// otherwise it is halved both ways and each half probes its own, down to
// blocks of 4 x 4 whose pixels are all computed. A computed pixel has the
// block renderer's count to the bit; a guessed one may differ where a
// detail slips between the probes. Each block row decides from its own
// probes only, so any split into ranges gives the same image. False when
// the scratch memory could not be had.
bool guessBlockRows(const GuessImage& image, std::uint64_t first, std::uint32_t count, std::uint32_t* out);
