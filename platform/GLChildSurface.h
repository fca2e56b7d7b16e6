// SPDX-License-Identifier: MIT
#pragma once

#include "Geometry.h"

#include <functional>
#include <memory>

// What a view asks of its drawing surface. Nothing here asks for double
// buffering: the picture must persist from one frame to the next (a
// surface may keep it in a back buffer that it never swaps).
struct GLPixelFormat {
    bool accelerated = true;
    int colorSize = 16;  // minimum; the largest available is preferred
};

// The OpenGL surface that covers a screen-saver view. Its picture persists:
// every frame draws on top of the previous one.
//
// Drawing and showing are two steps. GL calls made while the context is
// current draw into the picture; frameFlushed() then shows the parts of the
// picture that changed, on surfaces that keep the picture apart from what
// the display shows (a window whose picture is its back buffer, copied to
// the screen piece by piece). Whoever draws says what changed with
// addDamage() before calling frameFlushed():
//
//     view draws its frame      ->  addDamage(each changed rectangle)
//     glFlush()                 ->  frameFlushed()  shows those rectangles
//
// A host that draws over a frame (a frames-per-second box in a corner)
// after the view's frame does the same: draw, addDamage(the box),
// glFlush(), frameFlushed(). What the host draws lands in the picture and
// persists like the view's own drawing, so it must cover its rectangle
// opaquely every frame. A frameFlushed() with no addDamage() since the
// previous one shows the whole picture, so a caller that does not say what
// it changed still gets it shown, at the cost of a full copy.
class GLChildSurface {
public:
    virtual ~GLChildSurface() = default;

    // Takes a new size in view units; the next makeCurrentContext() sets the
    // viewport to it. What was drawn stays where it can.
    virtual void setFrameSize(Size size) = 0;
    virtual Size frameSize() const = 0;

    // Makes the surface's GL context current on this thread, drawing into
    // the picture.
    virtual bool makeCurrentContext() = 0;

    // Marks a rectangle of the picture as changed, in view units with the
    // origin at the lower-left corner and y growing upwards (the view's GL
    // projection); the next frameFlushed() shows it. Parts outside the
    // surface are ignored.
    virtual void addDamage(Rect changed) { (void)changed; }

    // Called after a glFlush(): shows the rectangles marked since the last
    // call, or the whole picture when none were.
    virtual void frameFlushed() {}

    // False while what frameFlushed() asked to show still waits for the
    // display to take it (a Wayland compositor shows a new picture only at
    // its next frame callback). A host draws the next frame only once this
    // is true: a frame drawn before would never be seen, and a compositor
    // that stops asking (a hidden window) stops the frames.
    virtual bool readyForFrame() const { return true; }
};

using GLSurfaceFactory = std::function<std::unique_ptr<GLChildSurface>(const GLPixelFormat&)>;
