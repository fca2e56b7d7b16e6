// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

struct PlanePoint {
    float x;
    float y;
};

// Where c stands at frame n: the Lissajous path (0, period 2400), the rose
// r = 1.5 cos(k t) (1, period 1256), or, for any other path type, `current`.
PlanePoint walkParameter(std::uint32_t n, std::uint32_t pathType, std::uint32_t k, PlanePoint current);

// Lower-left corner, in view units, of the 5 x 5 marker at c for the scales
// sx = 4 / width and sy = 4 / height.
struct MarkerCorner {
    std::int32_t px;
    std::int32_t py;
};
MarkerCorner markerCorner(float x, float y, float sx, float sy);
