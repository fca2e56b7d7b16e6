// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// sRGB bytes to linear light and back, in 16 bits: averaging colours is only
// right on light itself, not on its sRGB code values (the average of black
// and white code values, 128, is 22% of white's light, not 50%), or dark
// filaments thin out as they are anti-aliased.
//
//   toLinear(v)   = round(65535 * L(v / 255)),
//   fromLinear(l) = round(255 * E(l / 65535)),
// with the sRGB curves L(x) = x / 12.92 for x <= 0.04045, else
// ((x + 0.055) / 1.055)^2.4, and E its inverse. 16 bits keep every byte
// apart (toLinear(1) - toLinear(0) = 20), so fromLinear(toLinear(v)) = v.
class LinearLight {
public:
    // Tables built once for the process; this is a view of them.
    LinearLight();

    std::uint16_t toLinear(std::uint8_t v) const { return decode_[v]; }
    std::uint8_t fromLinear(std::uint16_t l) const { return encode_[l]; }

    // The colour of `n` packed colours (red in bits 31-24, green 23-16,
    // blue 15-8) averaged in light: per component, the sum of their linear
    // values divided by n, rounded half up, encoded. n from 1 to 65536.
    std::uint32_t average(const std::uint32_t* colours, std::uint32_t n) const;

    // The same from linear sums of n colours each.
    std::uint32_t fromSums(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t n) const
    {
        const std::uint32_t half = n / 2;
        return std::uint32_t{encode_[(red + half) / n]} << 24 | std::uint32_t{encode_[(green + half) / n]} << 16 |
               std::uint32_t{encode_[(blue + half) / n]} << 8;
    }

private:
    const std::uint16_t* decode_;
    const std::uint8_t* encode_;
};
