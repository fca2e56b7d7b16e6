// SPDX-License-Identifier: MIT
#pragma once

// A rectangle of a picture in device pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};
