// SPDX-License-Identifier: MIT
#pragma once

#include "PixelPoint.h"

#include <span>

// Draws the points, in order, in the current colour with one glDrawArrays
// of GL_POINTS from a client vertex array, and disables the array again.
// The caller has no buffer object bound to GL_ARRAY_BUFFER.
void drawPointArray(std::span<const PixelPoint> points);
