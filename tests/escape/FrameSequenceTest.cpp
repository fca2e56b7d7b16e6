// SPDX-License-Identifier: MIT
#include "FramePattern.h"
#include "FrameZoom.h"
#include "RenderOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each accepted pattern is parsed, asked for one frame's name, and must also pass
// looksLikePattern; a width is only a minimum, so frame 1234567 under %06d keeps all seven digits,
// and the largest 32-bit frame, 4294967295, prints in full.
TEST(FramePattern, NamesFramesAsFfmpegReadsThePatternBack)
{
    struct Case {
        const char* pattern;
        std::uint32_t frame;
        const char* name;
    };
    // A doubled %% is a literal percent sign, and a width of 0 pads nothing, so f%0d gives f7,
    // while %020d pads 5 to twenty digits.
    const Case cases[] = {
        {"f-%06d.png", 12, "f-000012.png"},
        {"f-%06d.png", 1234567, "f-1234567.png"},
        {"%d", 0, "0"},
        {"%d.png", 4294967295u, "4294967295.png"},
        // A width pads with zeros with or without the 0, as ffmpeg's image2
        // expands it, not with spaces as printf would.
        {"f%4d.png", 7, "f0007.png"},
        {"f%0d.png", 7, "f7.png"},
        {"f%020d", 5, "f00000000000000000005"},
        {"100%%/zoom-%%-%03d-%%.png", 9, "100%/zoom-%-009-%.png"},
        {"zoom/%02d/x", 3, "zoom/03/x"},
    };
    for (const Case& c : cases) {
        std::string why;
        const auto pattern = FramePattern::parse(c.pattern, why);
        ASSERT_TRUE(pattern) << c.pattern << ": " << why;
        EXPECT_EQ(pattern->name(c.frame), c.name) << c.pattern;
        EXPECT_TRUE(FramePattern::looksLikePattern(c.pattern)) << c.pattern;
    }
}

// The error text need only contain the quoted fragment. A refused conversion is reported by the %
// and the one character after it (f%ld gives '%l'), and a lone trailing % reports just '%'.
TEST(FramePattern, RefusesAnythingButOneIntegerConversion)
{
    struct Case {
        const char* pattern;
        const char* why;
    };
    // Widths of up to 20 digits pass (see f%020d above) and 21 is refused; a width with twenty
    // digits, far past any int, gets the same message.
    const Case cases[] = {
        {"f.png", "no conversion"},
        {"f-100%%.png", "no conversion"},
        {"", "no conversion"},
        {"%d-%d.png", "more than one conversion"},
        {"%06d%d", "more than one conversion"},
        {"f%s.png", "'%s' is no conversion"},
        {"f%n.png", "'%n' is no conversion"},
        {"f%x.png", "'%x' is no conversion"},
        {"f%ld.png", "'%l' is no conversion"},
        {"f%-4d.png", "'%-' is no conversion"},
        {"f%+d.png", "'%+' is no conversion"},
        {"f%.3d.png", "'%.' is no conversion"},
        {"f%*d.png", "'%*' is no conversion"},
        {"f%6", "'%6' is no conversion"},
        {"f%", "'%' is no conversion"},
        {"f%021d", "at most 20 digits"},
        {"f%99999999999999999999d", "at most 20 digits"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(FramePattern::parse(c.pattern, why)) << c.pattern;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.pattern << ": " << why;
    }
}

// looksLikePattern only looks for an integer conversion: a%%d is an escaped % followed by d, and
// %d%d counts as a pattern although parse refuses it for having two conversions.
TEST(FramePattern, OnlyAnIntegerConversionMakesANameAPattern)
{
    for (const char* name : {"julia.png", "50%.png", "a%%d.png", "f%s.png", "%", "%%%%"})
        EXPECT_FALSE(FramePattern::looksLikePattern(name)) << name;
    for (const char* name : {"%d", "a%%%d", "x%3d.png", "%d%d"})
        EXPECT_TRUE(FramePattern::looksLikePattern(name)) << name;
}

// Within a few units in the last place of the C library's answers, which
// are themselves within one: the arithmetic is right, not only repeatable.
TEST(FrameZoom, LogAndExpAgreeWithTheLibraryToAFewUlps)
{
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> exponent(-300, 300), mantissa(0.5, 1.0), argument(-700, 700);
    // Distance in units of the double spacing just above |b|; for b = 1 that spacing is 2^-52.
    auto ulps = [](double a, double b) { return std::fabs(a - b) / (std::nextafter(std::fabs(b), HUGE_VAL) - std::fabs(b)); };
    double worstLog = 0, worstExp = 0;
    for (int i = 0; i < 200000; ++i) {
        // A mantissa in [0.5, 1) scaled by 2 raised to about ±990, so x covers nearly all positive
        // normal doubles.
        const double x = std::ldexp(mantissa(random), static_cast<int>(std::lround(exponent(random) * 3.3)));
        const double expected = std::log(x);
        // Near 1 the logarithm is near 0; its error is measured against the
        // argument's own precision there.
        worstLog = std::max(worstLog, std::fabs(expected) < 1e-3 ? std::fabs(definedLog(x) - expected) / 1e-16
                                                                 : ulps(definedLog(x), expected));
        // Arguments up to ±700 stay short of where exp overflows (about 709.78) and of the
        // subnormal range.
        const double y = argument(random);
        worstExp = std::max(worstExp, ulps(definedExp(y), std::exp(y)));
    }
    EXPECT_LE(worstLog, 4.0);
    EXPECT_LE(worstExp, 4.0);
    // The smallest subnormal, the smallest normal and the largest double; for x = 1 the logarithm
    // must be 0, so it is divided by log 2 instead of by log 1 = 0.
    for (const double x : {1.0, 2.0, 0.5, 0x1p-1074, 0x1p-1022, 1.7976931348623157e308})
        EXPECT_NEAR(definedLog(x) / std::log(x == 1.0 ? 2.0 : x), x == 1.0 ? 0.0 : 1.0, 1e-15) << x;
    EXPECT_EQ(definedExp(0), 1.0);
    // exp(800) overflows to HUGE_VAL and exp(-800) underflows to 0, while exp(-744), about
    // 1.4e-323, is still above the smallest subnormal of about 4.9e-324.
    EXPECT_EQ(definedExp(800), HUGE_VAL);
    EXPECT_EQ(definedExp(-800), 0.0);
    EXPECT_NEAR(definedExp(709.7) / std::exp(709.7), 1.0, 1e-14);
    EXPECT_GT(definedExp(-744), 0.0);
}

// frameZoom returns the two ends exactly and the frames between at t = k / (n - 1) on a
// logarithmic scale: from 1 to 1e6 over 300 frames, frame 150 has t = 150/299 and a zoom of about
// 10^3.01, roughly 1023.
TEST(FrameZoom, EndsAreExactAndFramesBetweenAreGeometricAndInOrder)
{
    struct Case {
        double from;
        double to;
        std::uint32_t n;
    };
    // Rising, falling, spanning 330 decades, constant (3 to 3), and with only the two ends (n =
    // 2).
    const Case cases[] = {{1, 1e6, 300}, {250, 1, 41}, {1e-30, 1e300, 1000}, {3, 3, 5}, {1, 2, 2}, {0.1, 1e10, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(frameZoom(c.from, c.to, c.n, 0), c.from);
        EXPECT_EQ(frameZoom(c.from, c.to, c.n, c.n - 1), c.to);
        double previous = c.from;
        for (std::uint32_t k = 1; k < c.n; ++k) {
            const double zoom = frameZoom(c.from, c.to, c.n, k);
            const double t = static_cast<double>(k) / (c.n - 1);
            const double expected = std::exp(std::log(c.from) + t * (std::log(c.to) - std::log(c.from)));
            EXPECT_NEAR(zoom / expected, 1.0, 1e-13) << c.from << " to " << c.to << ", frame " << k;
            if (c.to > c.from)
                EXPECT_GT(zoom, previous) << k;
            else if (c.to < c.from)
                EXPECT_LT(zoom, previous) << k;
            else
                EXPECT_EQ(zoom, c.from);
            previous = zoom;
        }
    }
    // With one frame, n - 1 is 0, so t could not be formed; frame 0 is still the starting zoom.
    EXPECT_EQ(frameZoom(5, 7, 1, 0), 5.0);
}

// The zoom of a frame is written down here to the bit, computed once: should
// any change to the arithmetic move a bit, frames rendered before it no
// longer join those rendered after it, and this says so.
TEST(FrameZoom, FramesKeepTheirBits)
{
    struct Case {
        double from;
        double to;
        std::uint32_t n;
        std::uint32_t k;
        double zoom;
    };
    // Each expected zoom is written as a hexfloat so that every bit is pinned, and the failure
    // message prints the new value in the same form.
    const Case cases[] = {
        {1, 1e6, 300, 150, 0x1.ffaf9718fbaf7p+9},
        {1, 1e6, 300, 1, 0x1.0c1b2fd4a885bp+0},
        {1e-30, 1e300, 1000, 517, 0x1.95853ce0510dap+467},
        {250, 1, 41, 20, 0x1.f9f6e4990f225p+3},
    };
    for (const Case& c : cases) {
        const double zoom = frameZoom(c.from, c.to, c.n, c.k);
        std::ostringstream text;
        text << std::hexfloat << zoom;
        EXPECT_EQ(zoom, c.zoom) << c.from << " to " << c.to << " frame " << c.k << " of " << c.n << ": " << text.str();
    }
}

}  // namespace
