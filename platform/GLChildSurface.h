// SPDX-License-Identifier: MIT
#pragma once

#include "Geometry.h"
#include "PictureRenderer.h"
#include "RasterFrame.h"

#include <QImage>
#include <QPoint>

#include <functional>
#include <memory>

// What a view asks of its drawing surface. Nothing here asks for double
// buffering: the picture must persist from one frame to the next.
struct GLPixelFormat {
    bool accelerated = true;
    int colorSize = 16;  // minimum; the largest available is preferred
};

// The surface that covers a screen-saver view. Its picture persists: every
// frame draws on top of the previous one.
//
// The picture lives either in the view's memory (keepsPictureInMemory()):
// the view draws it itself and hands each frame to showPicture(), with what
// changed; or in the GL: GL calls made while the context is current draw
// into it, and frameFlushed() after a glFlush() shows what changed. A
// resize begins a new, black picture.
//
// Images that stand over the picture without being part of it (the
// marker over erased trails, the host's frames-per-second box) are given
// with setOverlay(); each frame shows them whole, and where one stood the
// picture shows again.
class GLChildSurface {
public:
    enum Overlay { kViewOverlay, kHostOverlay };

    virtual ~GLChildSurface() = default;

    // Takes a new size in view units; the next makeCurrentContext() sets the
    // viewport to it.
    virtual void setFrameSize(Size size) = 0;
    virtual Size frameSize() const = 0;
    // The picture's size in device pixels, and device pixels a view unit.
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    virtual double pixelRatio() const { return 1.0; }

    // The view draws the picture in its own memory; no GL context exists.
    virtual bool keepsPictureInMemory() const { return false; }
    // Memory the display reads a picture kept in memory from, for one of
    // width x height pixels, `stride` a row; valid until the next call or
    // the surface's end. Null where there is none: the view keeps the
    // picture in memory of its own, and each frame's changes are copied.
    virtual std::uint32_t* pictureMemory(int width, int height, int stride)
    {
        (void)width;
        (void)height;
        (void)stride;
        return nullptr;
    }
    // A frame of a picture kept in memory; its pixels stay valid until the
    // next one.
    virtual void showPicture(const RasterFrame& frame) { (void)frame; }

    // Makes the surface's GL context current on this thread, drawing into
    // the picture. False when there is none.
    virtual bool makeCurrentContext() = 0;
    // Called after a glFlush(): shows what changed in the GL's picture.
    virtual void frameFlushed() {}

    // The image over the picture in `slot`, its top-left corner at `at`
    // (device pixels, top-left origin); a null image takes it away. Shown
    // from the next frame on.
    virtual void setOverlay(Overlay slot, QImage image, QPoint at)
    {
        (void)slot;
        (void)image;
        (void)at;
    }
    // The display lost what it showed: the next frame shows it all.
    virtual void showAllAgain() {}

    // False while what was shown last still waits for the display to take
    // it (a Wayland compositor takes a new picture only at its next frame
    // callback). A host draws the next frame only once this is true: a
    // frame drawn before would never be seen, and a compositor that stops
    // asking (a hidden window) stops the frames.
    virtual bool readyForFrame() { return true; }
};

using GLSurfaceFactory = std::function<std::unique_ptr<GLChildSurface>(const GLPixelFormat&)>;
