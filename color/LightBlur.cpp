// SPDX-License-Identifier: MIT
#include "Colorizer.h"

namespace {

// A colour byte taken out of its word already multiplied by its weight:
// shifting right by one or two bits less than the byte's position, and
// masking with the byte's mask moved up as far, is the product by 2 or 4.
template <unsigned Shift, unsigned WeightBits>
std::uint32_t weighted(std::uint32_t word)
{
    return (word >> (Shift - WeightBits)) & (0xFFu << WeightBits);
}

// The 1-2-1 by 1-2-1 sum of one component (at bit Shift) around column m.
template <unsigned Shift>
std::uint32_t sum(const std::uint32_t* above, const std::uint32_t* row, const std::uint32_t* below,
                  std::uint32_t m)
{
    return weighted<Shift, 0>(above[m - 1]) + weighted<Shift, 1>(above[m]) + weighted<Shift, 0>(above[m + 1]) +
           weighted<Shift, 1>(row[m - 1]) + weighted<Shift, 2>(row[m]) + weighted<Shift, 1>(row[m + 1]) +
           weighted<Shift, 0>(below[m - 1]) + weighted<Shift, 1>(below[m]) + weighted<Shift, 0>(below[m + 1]);
}

}  // namespace

void Colorizer::lightBlurWithOutput(std::uint32_t* output, std::uint32_t Width, const std::uint32_t* Row,
                                    const std::uint32_t* Above, const std::uint32_t* Below) const
{
    for (std::uint32_t i = 0; i < Width; ++i) {
        const std::uint32_t m = 2 * i + 1;
        // Each sum is at most 16 * 255 = 4080, 12 bits; dropping its low 4
        // bits (the division by 16) and placing the byte is one shift and a
        // mask, and the three bytes cannot carry into each other.
        output[i] = (sum<24>(Above, Row, Below, m) << 20 & 0xFF000000u) |
                    (sum<16>(Above, Row, Below, m) << 12 & 0x00FF0000u) |
                    (sum<8>(Above, Row, Below, m) << 4 & 0x0000FF00u);
    }
}
