// SPDX-License-Identifier: MIT
#pragma once

#include "Damage.h"
#include "GLChildSurface.h"
#include "KeptPicture.h"

#include <QOpenGLContext>
#include <QWindow>

#include <memory>
#include <optional>

// A view's child surface on a desktop: a native OpenGL window. It is a
// top-level window, or the child of `parent` (for instance a foreign window
// wrapped by QWindow::fromWinId).
//
// Where GLX offers GLX_MESA_copy_sub_buffer (Mesa's drivers, software ones
// included) the window is double-buffered and its back buffer is the
// picture: frames draw there, it is never swapped, and frameFlushed() copies
// only the changed rectangles to the screen. On llvmpipe under an X server
// that is what keeps a frame light: a single-buffered window sends the
// whole picture to the server on every glFlush (8 MB a frame at 1920x1080).
// Elsewhere the window is single-buffered and glFlush() alone shows the
// picture.
class QtChildSurface : public GLChildSurface {
public:
    enum class Showing {
        Flush,          // single-buffered: every glFlush shows the whole picture
        CopySubBuffer,  // the back buffer is the picture; changed rectangles are copied
    };

    QtChildSurface(const GLPixelFormat& format, QWindow* parent);
    ~QtChildSurface() override;

    void setFrameSize(Size size) override;
    Size frameSize() const override { return size_; }
    bool makeCurrentContext() override;
    void addDamage(Rect changed) override;
    void frameFlushed() override;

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
    CopySubBufferFunction findCopySubBuffer();
    int pixelWidth() const;
    int pixelHeight() const;

    std::unique_ptr<QWindow> window_;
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
};
