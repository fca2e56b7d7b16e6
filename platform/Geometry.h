// SPDX-License-Identifier: MIT
#pragma once

// Sizes and rectangles in view units (pixels), as the host hands them out.
struct Size {
    float width = 0;
    float height = 0;
};

struct Point {
    float x = 0;
    float y = 0;
};

struct Rect {
    Point origin;
    Size size;
};
