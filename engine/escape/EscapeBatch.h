// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// What the escape-time paths are handed, as plain values only: the paths
// built for wider instruction sets share no inline code with the rest.

// Runs of chunks of 16 points on up to 16 horizontal lines with the same
// real parts: one row of a scan line, or the rows of a block. The lanes of
// each line's first chunk hold `start`; each later chunk adds `step16` to
// every lane, as the four-lane definition advances its positions, so every
// path sees the same real parts to the bit.
struct EscapeSegment {
    static constexpr int kMaxRows = 16;
    alignas(64) float start[16];
    float im[kMaxRows];  // the imaginary part of each line
    float step16;
    // Slot of the first point of the first line; the points of chunk k of
    // line r land at out + r * rowStride + 16 * k.
    std::uint32_t* out;
    std::uint32_t rowStride;
    std::int32_t rows;
    // Points per line whose counts are stored. The chunks cover it rounded
    // up to 16, but nothing is written at or beyond it.
    std::int32_t width;
};

struct EscapeBatch {
    float cRe;
    float cIm;
    std::int32_t maxIter;
    const EscapeSegment* segments;
    std::int32_t count;
};

// One realisation of the four-lane escape count. Every path stores exactly
// the counts of the four-lane definition; they differ only in speed.
struct EscapePath {
    const char* name;
    void (*run)(const EscapeBatch& batch);
};

const EscapePath& portableEscapePath();
#if defined(__x86_64__)
const EscapePath& avx2EscapePath();
const EscapePath& avx512EscapePath();
#elif defined(__aarch64__)
const EscapePath& neonEscapePath();
#endif

// The paths this machine can run, the portable one first; the last is the
// one that bestEscapePath() chose.
struct EscapePaths {
    const EscapePath* path[4];
    int count;
};
EscapePaths availableEscapePaths();

// The widest path that the CPU offers, chosen on first use.
const EscapePath& bestEscapePath();

// The one-line segment that juliaScanLinev4fWithBuffer would iterate for
// these arguments: spacing span / kernelWidth, lane positions formed by
// additions.
EscapeSegment escapeSegment(float x0, float span, std::int32_t kernelWidth, float y,
                            std::uint32_t* out, std::int32_t storeWidth);
// The same, made in place.
void setEscapeSegment(EscapeSegment& s, float x0, float span, std::int32_t kernelWidth, float y,
                      std::uint32_t* out, std::int32_t storeWidth);
