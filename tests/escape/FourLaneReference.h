// SPDX-License-Identifier: MIT
#pragma once

// The four-lane escape count written point by point, straight from its
// definition, for the tests to hold every path against.

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace reference {

// The count of one lane, or nothing when the point stays bounded (its slot
// is then left as it was).
inline std::optional<std::uint32_t> laneCount(float cRe, float cIm, float x, float y, std::int32_t maxIter)
{
    for (std::int32_t n = 0; n < maxIter; ++n) {
        const float t = std::fma(-y, y, cRe);
        const float u = std::fma(y, x, cIm);
        const float x1 = std::fma(x, x, t);
        const float y1 = std::fma(y, x, u);
        const float q = std::fma(x1, x1, 0.0f);
        const float mag = std::fma(y1, y1, q);
        x = x1;
        y = y1;
        if (mag > 4.0f)
            return static_cast<std::uint32_t>(n);
    }
    return std::nullopt;
}

// Real parts of the first `count` points of a scan line: the lanes of the
// first chunk by scalar additions of dx and lane-wise additions of 4 dx, each
// later chunk by one addition of 16 dx to every lane.
inline std::vector<float> realParts(float x0, float span, std::int32_t width, std::size_t count)
{
    const float dx = span / static_cast<float>(width);
    float p[16];
    p[0] = x0;
    p[1] = p[0] + dx;
    p[2] = p[1] + dx;
    p[3] = p[2] + dx;
    const float d4 = dx * 4.0f;
    for (int l = 4; l < 16; ++l)
        p[l] = p[l - 4] + d4;
    const float d16 = (d4 + d4) + (d4 + d4);
    std::vector<float> re;
    while (re.size() < count) {
        for (int l = 0; l < 16 && re.size() < count; ++l)
            re.push_back(p[l]);
        for (float& v : p)
            v = v + d16;
    }
    return re;
}

// A scan line as the kernel leaves it: `before` where the point stays
// bounded or lies at or beyond width, its count elsewhere.
inline std::vector<std::uint32_t> scanLine(float cRe, float cIm, std::vector<std::uint32_t> before,
                                           std::int32_t width, float x0, float span, float y,
                                           std::int32_t maxIter)
{
    if (width <= 0)
        return before;
    const std::vector<float> re = realParts(x0, span, width, static_cast<std::size_t>(width));
    for (std::int32_t k = 0; k < width; ++k)
        if (auto n = laneCount(cRe, cIm, re[k], y, maxIter))
            before[k] = *n;
    return before;
}

}  // namespace reference
