// SPDX-License-Identifier: MIT
#pragma once

#include "Damage.h"
#include "GLChildSurface.h"
#include "KeptPicture.h"
#include "PictureFramebuffer.h"

#include <QBackingStore>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QWindow>

#include <memory>
#include <optional>
#include <vector>

// A view's child surface on a desktop: a native window. It is a
// top-level window, or the child of `parent` (for instance a foreign window
// wrapped by QWindow::fromWinId).
//
// Where GLX offers GLX_MESA_copy_sub_buffer (Mesa's drivers, software ones
// included) the window is double-buffered and its back buffer is the
// picture: frames draw there, it is never swapped, and frameFlushed() copies
// only the changed rectangles to the screen. On llvmpipe under an X server
// that is what keeps a frame light: a single-buffered window sends the
// whole picture to the server on every glFlush (8 MB a frame at 1920x1080).
// Elsewhere on X11 the window is single-buffered and glFlush() alone shows
// the picture.
//
// A Wayland surface shows nothing until a buffer is attached: there the
// window is a raster window with a shared-memory backing store, the context
// draws on an offscreen surface into a framebuffer object that holds the
// picture, and frameFlushed() asks the window for an update, which Qt
// delivers at the compositor's next frame callback; then the rectangles
// changed since the last one are read into the backing store and flushed.
// Until then readyForFrame() is false. On llvmpipe that is 0.2 ms for a
// whole 1920x1080 picture read and under 1 ms for the buffer's way to the
// compositor, where a copy into the window's own EGL buffer takes 10 ms.
class QtChildSurface : public GLChildSurface {
public:
    enum class Showing {
        Flush,          // single-buffered: every glFlush shows the whole picture
        CopySubBuffer,  // the back buffer is the picture; changed rectangles are copied
        Framebuffer,    // the picture is a framebuffer object, read into shared memory at the frame callback
    };

    QtChildSurface(const GLPixelFormat& format, QWindow* parent);
    ~QtChildSurface() override;

    void setFrameSize(Size size) override;
    Size frameSize() const override { return size_; }
    bool makeCurrentContext() override;
    void addDamage(Rect changed) override;
    void frameFlushed() override;
    bool readyForFrame() const override { return !presentPending_; }

    // The host shows it, listens to its events and reads its geometry.
    QWindow* window() const { return window_.get(); }
    bool hasContext() const { return contextValid_; }
    Showing showing() const { return showing_; }

    static QSurfaceFormat surfaceFormat(const GLPixelFormat& format, Showing showing);

private:
    // glXCopySubBufferMESA, kept untyped so that X11's headers stay out of
    // this one.
    using CopySubBufferFunction = void (*)();

    bool createContext(const GLPixelFormat& format, Showing showing);
    // Binds the picture's framebuffer object, made anew at the window's
    // size with the old picture at its lower-left corner.
    bool bindPicture();
    // The changed part of the picture to the backing store, flushed
    // (Showing::Framebuffer).
    void present();
    // What the context draws on: the window, or the offscreen surface.
    QSurface* drawable() const;
    CopySubBufferFunction findCopySubBuffer();
    int pixelWidth() const;
    int pixelHeight() const;

    std::unique_ptr<QWindow> window_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    std::unique_ptr<QBackingStore> store_;
    QOpenGLContext context_;
    Size size_;
    bool contextValid_ = false;
    bool viewportStale_ = true;
    Showing showing_ = Showing::Flush;
    CopySubBufferFunction copySubBuffer_ = nullptr;
    void* display_ = nullptr;
    Damage damage_;
    // The picture while the back buffer is replaced by one of a new size.
    std::optional<KeptPicture> kept_;
    std::unique_ptr<PictureFramebuffer> picture_;
    bool presentPending_ = false;
    // Shown at the next frame callback: these rectangles, or the whole
    // picture (a new picture, a new backing store, a frame missed).
    std::vector<PixelRect> unshown_;
    bool unshownWhole_ = true;
};
