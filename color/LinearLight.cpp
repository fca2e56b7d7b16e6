// SPDX-License-Identifier: MIT
#include "LinearLight.h"

#include <array>
#include <cmath>

namespace {

// The decoding curve L of the header's formula, taking a code value scaled to 0..1 to light in
// 0..1.
double srgbToLight(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }

// The encoding curve E, the inverse of L; its linear piece ends at 0.0031308, which is 0.04045 /
// 12.92.
double lightToSrgb(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }

// Rounded to nearest, halves up; the values are never negative. Within a
// byte's or a 16-bit level's range, so the conversion is exact.
std::uint32_t rounded(double v) { return static_cast<std::uint32_t>(std::floor(v + 0.5)); }

// Both directions as lookup tables: 256 decode entries of 16 bits and 65536 encode bytes.
struct Tables {
    std::array<std::uint16_t, 256> decode;
    std::array<std::uint8_t, 65536> encode;

    Tables()
    {
        for (std::uint32_t v = 0; v < 256; ++v)
            decode[v] = static_cast<std::uint16_t>(rounded(65535.0 * srgbToLight(v / 255.0)));
        for (std::uint32_t l = 0; l < 65536; ++l)
            encode[l] = static_cast<std::uint8_t>(rounded(255.0 * lightToSrgb(l / 65535.0)));
    }
};

// A function-local static is built on the first call only, and that initialisation is thread-safe
// in C++11, so every LinearLight shares the same arrays.
const Tables& tables()
{
    static const Tables t;
    return t;
}

}  // namespace

LinearLight::LinearLight()
    : decode_(tables().decode.data()),
      encode_(tables().encode.data())
{
}

std::uint32_t LinearLight::average(const std::uint32_t* colours, std::uint32_t n) const
{
    std::uint32_t r = 0, g = 0, b = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        // Each term is at most 65535, so even 65536 terms sum to 4294901760 and fit in 32 bits;
        // this sets the upper bound on n.
        r += decode_[colours[k] >> 24];
        g += decode_[colours[k] >> 16 & 0xFF];
        b += decode_[colours[k] >> 8 & 0xFF];
    }
    return fromSums(r, g, b, n);
}
