// SPDX-License-Identifier: MIT
#pragma once

#include "Geometry.h"
#include "ParameterWalk.h"

#include <cstdint>

class Julia;

// How the plane lies in a view, both ways: the engine's plane window, the
// marker and the points all take it from here, and a pointer on the view
// finds its plane point through it.
//
// View units count from the lower-left corner with y upwards; the plane's
// upper edge lies along the bottom of the view (the picture is the set
// mirrored top to bottom), so view height h is the plane's lower edge.
struct ViewMapping {
    enum Proportions : std::uint32_t {
        kStretched = 0,  // the square -2..2 fills the view
        kTrue = 1,       // the shorter side spans -2..2, the longer one extends
    };

    // The plane window: upper-left corner and extent.
    float xUL = -2.0f;
    float yUL = 2.0f;
    float xW = 4.0f;
    float yW = 4.0f;
    Size view;

    // For a view of `size` and a proportions setting; any value beyond
    // kTrue stretches.
    static ViewMapping of(Size size, std::uint32_t proportions);

    // Plane units a view unit, as single-precision quotients: 4/w and 4/h
    // for a stretched view.
    float sx() const { return xW / view.width; }
    float sy() const { return yW / view.height; }

    // Plane to view: the marker's lower-left corner for c, truncated toward
    // zero, ((x - xUL)/sx, (yUL - y)/sy).
    MarkerCorner markerCorner(float x, float y) const;
    // View to plane: the plane point under the view position (vx, vy).
    PlanePoint planeAt(float vx, float vy) const;

    // Gives the engine this window.
    void applyTo(Julia& engine) const;
};
