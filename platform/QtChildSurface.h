// SPDX-License-Identifier: MIT
#pragma once

#include "GLChildSurface.h"

#include <QOpenGLContext>
#include <QWindow>

#include <memory>

// A view's child surface on a desktop: a native OpenGL window with a
// single-buffered format, so what a frame draws stays until painted over and
// glFlush() alone puts it on the screen. It is a top-level window, or the
// child of `parent` (for instance a foreign window wrapped by
// QWindow::fromWinId).
class QtChildSurface : public GLChildSurface {
public:
    QtChildSurface(const GLPixelFormat& format, QWindow* parent);
    ~QtChildSurface() override;

    void setFrameSize(Size size) override;
    Size frameSize() const override { return size_; }
    bool makeCurrentContext() override;

    // The host shows it, listens to its events and reads its geometry.
    QWindow* window() const { return window_.get(); }
    bool hasContext() const { return contextValid_; }

    static QSurfaceFormat surfaceFormat(const GLPixelFormat& format);

private:
    std::unique_ptr<QWindow> window_;
    QOpenGLContext context_;
    Size size_;
    bool contextValid_ = false;
    bool viewportStale_ = true;
};
