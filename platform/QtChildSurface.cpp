// SPDX-License-Identifier: MIT
#include "QtChildSurface.h"

#include <QOpenGLFunctions>

#include <algorithm>
#include <cmath>

namespace {

int devicePixels(float extent, qreal ratio)
{
    const double pixels = std::ceil(static_cast<double>(extent) * ratio);
    if (!(pixels > 0.0))
        return 0;
    return static_cast<int>(std::min(pixels, 32767.0));
}

}  // namespace

QSurfaceFormat QtChildSurface::surfaceFormat(const GLPixelFormat&)
{
    // The colour size is a minimum with the largest available preferred, so
    // no exact size is asked for: the default is the screen's own.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setAlphaBufferSize(0);
    return format;
}

QtChildSurface::QtChildSurface(const GLPixelFormat& pixelFormat, QWindow* parent)
    : window_(std::make_unique<QWindow>(parent))
{
    const QSurfaceFormat format = surfaceFormat(pixelFormat);
    window_->setSurfaceType(QSurface::OpenGLSurface);
    window_->setFormat(format);
    window_->create();
    context_.setFormat(format);
    contextValid_ = context_.create();
}

QtChildSurface::~QtChildSurface()
{
    if (QOpenGLContext::currentContext() == &context_)
        context_.doneCurrent();
}

void QtChildSurface::setFrameSize(Size size)
{
    size_ = size;
    // The window counts in the same units as the view; only the viewport
    // counts device pixels.
    window_->resize(devicePixels(size.width, 1.0), devicePixels(size.height, 1.0));
    viewportStale_ = true;
}

bool QtChildSurface::makeCurrentContext()
{
    if (!contextValid_ || !context_.makeCurrent(window_.get()))
        return false;
    if (viewportStale_) {
        const qreal ratio = window_->devicePixelRatio();
        context_.functions()->glViewport(0, 0, devicePixels(size_.width, ratio), devicePixels(size_.height, ratio));
        viewportStale_ = false;
    }
    return true;
}
