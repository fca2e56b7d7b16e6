// SPDX-License-Identifier: MIT
#include "Colorizer.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace {

// One output pixel from a 3 x 3 window: above, row and below, each the
// columns 2i, 2i + 1, 2i + 2.
struct WindowCase {
    // Used only to name the generated test.
    const char* name;
    std::array<std::uint32_t, 3> above, row, below;
    // The expected output word. Its low byte is always 0, whatever the inputs' low bytes hold.
    std::uint32_t want;
};

constexpr std::uint32_t W = 0xFFFFFF00;  // white
constexpr std::uint32_t B = 0;           // black

// The weights are 1 2 1, 2 4 2, 1 2 1, summing to 16, with the sum divided by 16 and truncated. A
// white centre gives 255 * 4 / 16 = 63 = 0x3F, a white corner 255 / 16 = 15, and a white edge 510
// / 16 = 31. In "sums truncate", red is (1 + 15 * 4) / 16 = 3 and blue is (3 + 16) / 16 = 1.
const WindowCase kWindows[] = {
    {"equal words, low byte ignored", {0x123456AB, 0x123456CD, 0x123456EF}, {0x12345601, 0x123456FF, 0x12345677},
     {0x12345600, 0x12345600, 0x12345600}, 0x12345600},
    {"all white", {W, W, W}, {W, W, W}, {W, W, W}, W},
    {"centre only", {B, B, B}, {B, W, B}, {B, B, B}, 0x3F3F3F00},
    {"one corner", {W, B, B}, {B, B, B}, {B, B, B}, 0x0F0F0F00},
    {"lower right corner", {B, B, B}, {B, B, B}, {B, B, W}, 0x0F0F0F00},
    {"Row[2i] only", {B, B, B}, {W, B, B}, {B, B, B}, 0x1F1F1F00},
    {"Above[2i+1] only", {B, W, B}, {B, B, B}, {B, B, B}, 0x1F1F1F00},
    {"components do not carry", {0x00FF0000, 0x00FF0000, 0x00FF0000}, {0x00FF0000, 0x00FF0000, 0x00FF0000},
     {0x00FF0000, 0x00FF0000, 0x00FF0000}, 0x00FF0000},
    {"sums truncate", {0x01020300, 0, 0}, {0, 0x0F000000, 0}, {0, 0, 0x00001000}, 0x03000100},
};

class Windows : public testing::TestWithParam<WindowCase> {};

TEST_P(Windows, OneOutputPixel)
{
    const WindowCase& c = GetParam();
    const Colorizer colorizer;
    // The output starts with a value no case expects, so a pixel that was not written fails the
    // check.
    std::uint32_t out = 0xDEADBEEF;
    // The arguments are the output, the width, then the row, above and below.
    colorizer.lightBlurWithOutput(&out, 1, c.row.data(), c.above.data(), c.below.data());
    EXPECT_EQ(out, c.want) << std::hex << out;
    // Above and Below weigh the same.
    colorizer.lightBlurWithOutput(&out, 1, c.row.data(), c.below.data(), c.above.data());
    EXPECT_EQ(out, c.want) << std::hex << out;
}

// The test's parameter names must be alphanumeric, so every other character becomes '_'.
INSTANTIATE_TEST_SUITE_P(LightBlur, Windows, testing::ValuesIn(kWindows), [](const auto& info) {
    std::string s = info.param.name;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return s;
});

// The weighted sum written with multiplications and divisions.
std::uint32_t plainBlur(const std::uint32_t* a, const std::uint32_t* r, const std::uint32_t* b, std::uint32_t i)
{
    std::uint32_t word = 0;
    for (int shift : {24, 16, 8}) {
        auto c = [shift](std::uint32_t w) { return (w >> shift) & 0xFF; };
        const std::uint32_t m = 2 * i + 1;
        // Output pixel i is centred on column 2i + 1 of the input. The largest possible sum is 255
        // * 16, and dividing it by 16 gives 255, so a component never spills into its neighbour.
        const std::uint32_t s = c(a[m - 1]) + 2 * c(a[m]) + c(a[m + 1]) + 2 * c(r[m - 1]) + 4 * c(r[m]) +
                                2 * c(r[m + 1]) + c(b[m - 1]) + 2 * c(b[m]) + c(b[m + 1]);
        word |= (s / 16) << shift;
    }
    return word;
}

TEST(LightBlur, RowsOfRandomColours)
{
    std::mt19937 rng(42);
    const Colorizer colorizer;
    for (const std::uint32_t width : {1u, 2u, 7u, 64u, 333u}) {
        // The rows are longer than the 2 * width + 1 columns read, so reading them stays in
        // bounds.
        std::vector<std::uint32_t> above(2 * width + 16), row(2 * width + 16), below(2 * width + 16);
        for (auto* v : {&above, &row, &below})
            for (auto& w : *v)
                w = rng();
        // One extra word past the width, filled with a sentinel, catches a write beyond Width.
        std::vector<std::uint32_t> out(width + 1, 0x77777777);
        colorizer.lightBlurWithOutput(out.data(), width, row.data(), above.data(), below.data());
        for (std::uint32_t i = 0; i < width; ++i)
            ASSERT_EQ(out[i], plainBlur(above.data(), row.data(), below.data(), i)) << "width " << width << " i " << i;
        EXPECT_EQ(out[width], 0x77777777u) << "wrote past Width";
    }
}

TEST(LightBlur, WidthZeroWritesNothing)
{
    const Colorizer colorizer;
    const std::array<std::uint32_t, 3> in{W, W, W};
    std::uint32_t out = 0x12345678;
    colorizer.lightBlurWithOutput(&out, 0, in.data(), in.data(), in.data());
    EXPECT_EQ(out, 0x12345678u);
}

TEST(LightBlur, ReadsOnlyTheFirstTwoWidthPlusOneColumns)
{
    // Width 3 reads columns 0 to 6; what lies at column 7 and beyond cannot
    // change the output. (Under AddressSanitizer, the rows end at column 6.)
    const Colorizer colorizer;
    auto blur = [&](std::uint32_t past) {
        std::vector<std::uint32_t> rows[3];
        for (auto& r : rows) {
            // Seven columns is exactly 2 * 3 + 1. With past = 0 nothing is appended, so a read
            // past the end would run off the vector.
            r = {0x10203000, 0x40506000, 0x708090A0, 0xA0B0C000, 0x11223300, 0x44556600, 0x77889900};
            if (past != 0)
                r.push_back(past);
        }
        std::array<std::uint32_t, 3> out{};
        colorizer.lightBlurWithOutput(out.data(), 3, rows[1].data(), rows[0].data(), rows[2].data());
        return out;
    };
    EXPECT_EQ(blur(0), blur(W));
}

}  // namespace
