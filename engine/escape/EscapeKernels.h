// SPDX-License-Identifier: MIT
#pragma once

#include "Julia.h"

#include <cstdint>

// Escape counts under z -> z^2 + c: the index n, from 0, of the first
// iteration whose result has |z|^2 > 4.0; a point that stays bounded for
// maxIter iterations counts 0, as does one that escapes at once.

// One point, in scalar arithmetic (x^2 kept from one iteration to the next).
std::int32_t juliaPixel(float c_re, float c_im, float x, float y, std::int32_t maxIter);

// The points x0 + k * (span / width) + i y, sixteen at a time in four groups
// of four lanes, on the widest path this machine has. Slots of points that
// stay bounded are left as they were. A last chunk that runs past width is
// computed whole, but nothing at or beyond buffer[width] is written, so the
// buffer needs only width words; width <= 0 writes nothing.
void juliaScanLinev4fWithBuffer(float c_re, float c_im, std::uint32_t* buffer, std::int32_t width,
                                float x0, float span, float y, std::int32_t maxIter);

// The four corners of the rectangle with upper-left corner x0 + i y0, width
// dx and height dy, into buffer[0..3]: upper left, lower left, upper right,
// lower right. The four slots are cleared first.
void juliaCornersvfWithBuffer(std::uint32_t* buffer, float c_re, float c_im, float x0, float y0,
                              float dx, float dy, std::int32_t maxIter);

// Raw counts of a w x h image in blocks of 16 x 16, a block whose five probe
// points (its four lattice corners and its middle) agree being filled with
// 320 instead of computed. Prints "Nanoseconds Taken: N" for the block loop.
// Null when the image cannot be allocated.
PixelImage juliaSolidGuessingWithSize(std::uint32_t w, std::uint32_t h, float c_re, float c_im,
                                      float x_ul, float y_ul, float x_width, float y_height,
                                      std::int32_t maxIter);
