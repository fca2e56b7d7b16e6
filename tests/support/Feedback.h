// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// A vertex as GL drew it: window position and colour.
struct DrawnPoint {
    float x, y;
    float r, g, b, a;
};

// A point, or a polygon (a quad or a triangle of a strip), as GL drew it.
struct DrawnPrimitive {
    bool polygon;
    std::vector<DrawnPoint> vertices;
};

// Runs draw() in GL feedback mode and returns every point and polygon it
// drew, in order, in window coordinates as GL computed them. Primitives
// outside the viewport are clipped by GL and do not appear.
std::vector<DrawnPrimitive> recordPrimitives(const std::function<void()>& draw);

// Runs draw(), which must draw points only, in GL feedback mode and returns
// every point it drew, in order. The current context's projection must map a
// vertex (x, y) to window (x + offset, y + offset); recordPoints() subtracts
// the offset again and rounds to the nearest pixel, as the engine draws
// integer vertices.
std::vector<DrawnPoint> recordPoints(const std::function<void()>& draw, float offset = 0.0f);

// Sets the viewport and an orthographic projection so that vertices from
// -margin to width + margin and -margin to height + margin are all inside
// the viewport, vertex (x, y) landing at window (x + margin, y + margin).
void projectWithMargin(int width, int height, int margin);
