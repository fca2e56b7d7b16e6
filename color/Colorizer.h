// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include "FreeDeleter.h"

#include <memory>

// A point of the palette: the colour reached exactly at count `position`.
struct GradientPoint {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint32_t position;
};


// Turns 32-bit counts into packed colours (red in bits 31-24, green 23-16,
// blue 15-8, low byte 0) along a random palette of 256 bright points spaced
// 16 counts apart on a cycle of 4080, and blurs coloured rows (LightBlur.cpp).
class Colorizer {
public:
    static constexpr std::uint32_t kPointCount = 256;
    static constexpr std::uint32_t kSpacing = 16;

    std::uint32_t gradientPointCount = 0;
    std::unique_ptr<GradientPoint[], FreeDeleter> gradientPoints;

    // Fills the palette from the C library's random(): three draws a try,
    // red, green, blue, until the point is bright enough.
    void initRandomColors();

    // Rewrites the first scanWidth words in place: each non-zero count becomes
    // its colour, 0 stays 0 (black).
    void colorizeScanLineWithBuffer(std::uint32_t* buffer, std::int32_t scanWidth) const;

    // One output row of Width pixels from three coloured rows of at least
    // 2*Width + 1 words: a 1-2-1 by 1-2-1 average centred on every second
    // input column.
    void lightBlurWithOutput(std::uint32_t* output, std::uint32_t Width, const std::uint32_t* Row,
                             const std::uint32_t* Above, const std::uint32_t* Below) const;
};
