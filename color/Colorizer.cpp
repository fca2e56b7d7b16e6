// SPDX-License-Identifier: MIT
#include "Colorizer.h"

#include <cstdlib>
#include <new>

namespace {

// A draw of random() scaled to 0..256. The divisor is 0x7FFFFF, not 2^23, so
// the top 256 values of random() give 256, which a byte cannot hold: we clamp
// those to 255 rather than letting them wrap to a black 0.
std::uint8_t randomComponent()
{
    const long q = ::random() / 8388607L;
    return static_cast<std::uint8_t>(q > 255 ? 255 : q);
}

constexpr unsigned kMinimumBrightness = 200;

}  // namespace

void Colorizer::initRandomColors()
{
    gradientPointCount = kPointCount;
    gradientPoints.reset(static_cast<GradientPoint*>(std::malloc(kPointCount * sizeof(GradientPoint))));
    if (!gradientPoints)
        throw std::bad_alloc();  // 2 KiB: only an exhausted process gets here

    GradientPoint* p = gradientPoints.get();
    for (std::uint32_t i = 0; i + 1 < kPointCount; ++i) {
        do {
            p[i].red = randomComponent();
            p[i].green = randomComponent();
            p[i].blue = randomComponent();
        } while (unsigned{p[i].red} + p[i].green + p[i].blue < kMinimumBrightness);
        p[i].position = kSpacing * i;
    }
    GradientPoint& last = p[kPointCount - 1];
    last.red = p[0].red;
    last.green = p[0].green;
    last.blue = p[0].blue;
    last.position = p[1].position + p[kPointCount - 2].position;
}

void Colorizer::colorizeScanLineWithBuffer(std::uint32_t* buffer, std::int32_t scanWidth) const
{
    const GradientPoint* p = gradientPoints.get();
    const std::uint32_t period = p[gradientPointCount - 1].position;
    // Neighbouring counts are usually close, so the segment found for one
    // word is where the search for the next starts.
    std::uint32_t s = 0;
    for (std::int32_t j = 0; j < scanWidth; ++j) {
        const std::uint32_t n = buffer[j];
        if (n == 0)
            continue;
        const std::uint32_t v = n % period;
        while (!(v >= p[s].position && v <= p[s + 1].position)) {
            if (v < p[s].position)
                --s;
            else
                ++s;
        }
        const GradientPoint& lo = p[s];
        const GradientPoint& hi = p[s + 1];
        const std::uint32_t w = ((hi.position - v) * 1024u) / (hi.position - lo.position);
        auto blend = [w](std::uint32_t a, std::uint32_t b) {
            const std::uint32_t c = (a * w + b * (1024u - w)) >> 10;
            return c > 255u ? 255u : c;
        };
        buffer[j] = blend(lo.red, hi.red) << 24 | blend(lo.green, hi.green) << 16 |
                    blend(lo.blue, hi.blue) << 8;
    }
}
