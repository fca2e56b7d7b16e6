// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

// Fading trails in closed form. A pixel drawn in level K at frame a shows
// K (1 - 1/L)^(f - a) at frame f: each frame it keeps exactly 1 - 1/L of
// its light, so nothing stalls on the way to black, as an 8-bit veil of
// alpha 1/L does (it stops lowering a level v once v/L < 1/2).
//
// factors[n] is (1 - 1/L)^n in 16 fraction bits, rounded; the level shown
// n frames after the drawing is (K factors[n] + 32768) >> 16, the exact
// value rounded to nearest but for 255 x 0.5 / 65536 of a level. The first
// factor is 65535, not 65536, which still gives K back for every K below
// 32768 and keeps each product of a level and a factor within 32 bits.
class VeilTable {
public:
    // For a trail length of `length` frames, 1 or more.
    explicit VeilTable(std::uint32_t length);

    std::uint32_t length() const { return length_; }
    // The first age at which every level has gone to 0; factors() has one
    // entry more, that 0, and an age beyond it counts as it.
    std::uint32_t blackAfter() const { return blackAfter_; }
    const std::uint32_t* factors() const { return factors_.data(); }

    // The level that K shows `age` frames after it was drawn.
    std::uint32_t veiled(std::uint32_t level, std::uint32_t age) const
    {
        const std::uint32_t factor = factors_[age < blackAfter_ ? age : blackAfter_];
        return (level * factor + 32768u) >> 16;
    }

private:
    std::uint32_t length_;
    std::uint32_t blackAfter_ = 0;
    std::vector<std::uint32_t> factors_;
};

// The exact veil as a real number, for holding pictures against it.
double exactVeil(double level, std::uint32_t length, std::uint64_t age);
