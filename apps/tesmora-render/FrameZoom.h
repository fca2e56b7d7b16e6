// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The zoom of frame `k` (0 to n - 1) of `n` frames that zoom geometrically
// from `from` to `to` (both finite and greater than 0): from * (to /
// from)^(k / (n - 1)), exactly `from` at frame 0 and exactly `to` at the
// last; with n = 1 the one frame is at `from`.
//
// It is a function of its four arguments alone, to the bit, on any machine:
// a frame rendered in a range on one machine must be the frame of the whole
// run on another. The C library's pow, exp and log are not: their last bit
// may differ between versions of the library, and glibc picks other code on
// processors with FMA. So this uses only +, -, *, / and scaling by powers of
// two, which IEEE 754 defines exactly (and the build never contracts into
// FMA). Its error is within a few units in the last place, a change of scale
// of about 1e-13 at most: nothing a picture shows.
double frameZoom(double from, double to, std::uint32_t n, std::uint32_t k);

// The natural logarithm and exponential of that arithmetic, for frameZoom
// and its tests: x > 0 finite; e^x for any finite x (0 or infinity where
// doubles end).
double definedLog(double x);
double definedExp(double x);
