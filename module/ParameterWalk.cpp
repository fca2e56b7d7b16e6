// SPDX-License-Identifier: MIT
#include "ParameterWalk.h"

#include "Truncate.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// The walk rounds to float between double operations. GCC 12's basic-block
// vectoriser, pairing the x and y lanes, folds such a double -> float ->
// double round trip away (wrong code, not a licence of -O2); a volatile
// keeps the rounding where the walk puts it.
float toFloat(double value)
{
    volatile float rounded = static_cast<float>(value);
    return rounded;
}

// The grouping is the point: n / 300 is divided before the product with pi,
// n * pi before the divisions by 200 and 400.
PlanePoint lissajous(std::uint32_t n)
{
    const double nd = n;
    const float x1 = toFloat(std::sin((nd / 300) * kPi) * std::sin((nd * kPi) / 200) * 1.5);
    const float y1 = toFloat(std::cos((nd / 300) * kPi) * std::cos((nd * kPi) / 200) * 1.5);
    const float x = toFloat(0.5 * std::cos((nd * kPi) / 400) + x1);
    const float y = toFloat(0.5 * std::sin((nd * kPi) / 400) + y1);
    return {x, y};
}

PlanePoint rose(std::uint32_t n, std::uint32_t k)
{
    const std::uint32_t m = n % 1256u;
    const float t = toFloat(m * 0.005);
    const float kt = static_cast<float>(k) * t;
    const float r = toFloat(std::cos(static_cast<double>(kt)) * 1.5);
    const float x = toFloat(static_cast<double>(r) * std::cos(static_cast<double>(t)));
    const float y = toFloat(static_cast<double>(r) * std::sin(static_cast<double>(t)));
    return {x, y};
}

}  // namespace

PlanePoint walkParameter(std::uint32_t n, std::uint32_t pathType, std::uint32_t k, PlanePoint current)
{
    switch (pathType) {
    case 0: return lissajous(n);
    case 1: return rose(n, k);
    default: return current;
    }
}

MarkerCorner markerCorner(float x, float y, float sx, float sy)
{
    const float px = (x + 2.0f) / sx;
    const float py = (2.0f - y) / sy;
    return {truncateToInt32(px), truncateToInt32(py)};
}
