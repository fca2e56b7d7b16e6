// SPDX-License-Identifier: MIT
#include "LinearLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The sRGB decoding of a byte to linear light between 0 and 1.
double toLight(int v)
{
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

// The sRGB encoding back to a byte, rounded half up.
int toByte(double l)
{
    const double x = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
    return static_cast<int>(std::floor(255 * x + 0.5));
}

TEST(LinearLight, EveryByteComesBackAndTheCurveRises)
{
    const LinearLight light;
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(light.fromLinear(light.toLinear(static_cast<std::uint8_t>(v))), v);
        // toLinear is the exact light scaled to 16 bits and rounded.
        EXPECT_EQ(light.toLinear(static_cast<std::uint8_t>(v)), std::floor(65535 * toLight(v) + 0.5)) << v;
        if (v > 0) {
            // The curve rises strictly, so no two bytes share one light level.
            EXPECT_GT(light.toLinear(static_cast<std::uint8_t>(v)), light.toLinear(static_cast<std::uint8_t>(v - 1)));
        }
    }
    EXPECT_EQ(light.toLinear(255), 65535);
    // fromLinear never falls, checked over all 65536 light levels.
    for (std::uint32_t l = 1; l < 65536; ++l)
        ASSERT_GE(light.fromLinear(static_cast<std::uint16_t>(l)), light.fromLinear(static_cast<std::uint16_t>(l - 1)));
}

TEST(LinearLight, AveragesLightNotCodeValues)
{
    const LinearLight light;
    // Black and white: half the light is code value 188, not 128.
    const std::uint32_t blackWhite[] = {0, 0xFFFFFF00u};
    EXPECT_EQ(light.average(blackWhite, 2), 0xBCBCBC00u);
    const std::uint32_t one[] = {0x12345600u};
    EXPECT_EQ(light.average(one, 1), 0x12345600u);

    // Random groups of every size anti-aliasing makes, against the average
    // of the exact light of their bytes: the same byte, or one beside it
    // where the 16-bit light rounds the other way.
    std::mt19937 rng(5);
    // These count how many components match exactly out of all checked; a small share of the
    // results may be one level off.
    int exact = 0, all = 0;
    // Groups of aa * aa colours, for aa from 1 to 8.
    for (int aa = 1; aa <= 8; ++aa)
        for (int trial = 0; trial < 2000; ++trial) {
            std::vector<std::uint32_t> colours(static_cast<std::size_t>(aa * aa));
            for (std::uint32_t& c : colours)
                c = rng() & 0xFFFFFF00u;
            const std::uint32_t got = light.average(colours.data(), static_cast<std::uint32_t>(colours.size()));
            ASSERT_EQ(got & 0xFF, 0u);
            for (int shift : {24, 16, 8}) {
                double sum = 0;
                for (std::uint32_t c : colours)
                    sum += toLight(static_cast<int>(c >> shift & 0xFF));
                const int want = toByte(sum / static_cast<double>(colours.size()));
                const int have = static_cast<int>(got >> shift & 0xFF);
                ASSERT_LE(std::abs(have - want), 1) << aa;
                exact += have == want;
                ++all;
            }
        }
    // More than 99 % of the components must be exact.
    EXPECT_GT(exact, all * 99 / 100);
}

}  // namespace
