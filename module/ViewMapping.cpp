// SPDX-License-Identifier: MIT
#include "ViewMapping.h"

#include "Julia.h"
#include "Truncate.h"

ViewMapping ViewMapping::of(Size size, std::uint32_t proportions)
{
    ViewMapping mapping;
    mapping.view = size;
    // !(x > 0) also catches NaN: a stretched, empty or undefined size keeps the -2..2 square.
    if (proportions != kTrue || !(size.width > 0.0f) || !(size.height > 0.0f))
        return mapping;
    // The longer side keeps the shorter one's plane units a view unit.
    if (size.width > size.height) {
        // For 1920 x 1080: xW = 4 x 1920 / 1080 ≈ 7.11 and xUL ≈ -3.56, while yW stays 4, so sx =
        // sy ≈ 0.0037.
        mapping.xW = 4.0f * size.width / size.height;
        mapping.xUL = -0.5f * mapping.xW;
    } else if (size.height > size.width) {
        mapping.yW = 4.0f * size.height / size.width;
        mapping.yUL = 0.5f * mapping.yW;
    }
    return mapping;
}

MarkerCorner ViewMapping::markerCorner(float x, float y) const
{
    // The inverse of planeAt(): y is measured down from yUL, since the plane's upper edge lies
    // along the view's bottom.
    return MarkerCorner{truncateToInt32((x - xUL) / sx()), truncateToInt32((yUL - y) / sy())};
}

PlanePoint ViewMapping::planeAt(float vx, float vy) const { return PlanePoint{xUL + vx * sx(), yUL - vy * sy()}; }

void ViewMapping::applyTo(Julia& engine) const
{
    engine.xUL = xUL;
    engine.yUL = yUL;
    engine.xW = xW;
    engine.yW = yW;
}
