// SPDX-License-Identifier: MIT
#pragma once

#include "Geometry.h"

#include <functional>
#include <memory>

// What a view asks of its drawing surface. Nothing here asks for double
// buffering: the picture must persist from one frame to the next.
struct GLPixelFormat {
    bool accelerated = true;
    int colorSize = 16;  // minimum; the largest available is preferred
};

// The OpenGL surface that covers a screen-saver view. Its picture persists:
// every frame draws on top of the previous one.
class GLChildSurface {
public:
    virtual ~GLChildSurface() = default;

    // Takes a new size in view units; the next makeCurrentContext() sets the
    // viewport to it. What was drawn stays where it can.
    virtual void setFrameSize(Size size) = 0;
    virtual Size frameSize() const = 0;

    // Makes the surface's GL context current on this thread.
    virtual bool makeCurrentContext() = 0;

    // Called after the frame's glFlush(): a surface that has to hand the
    // picture to a display does it here.
    virtual void frameFlushed() {}
};

using GLSurfaceFactory = std::function<std::unique_ptr<GLChildSurface>(const GLPixelFormat&)>;
