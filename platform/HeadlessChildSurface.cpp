// SPDX-License-Identifier: MIT
#define GL_GLEXT_PROTOTYPES
#include "HeadlessChildSurface.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Whole pixels of a view extent; NaN and negative sizes are empty, and no
// buffer grows beyond what EGL could give.
int pixelsOf(float extent)
{
    if (!(extent > 0.0f))
        return 0;
    return static_cast<int>(std::min(extent, 16384.0f));
}

}  // namespace

std::unique_ptr<HeadlessChildSurface> HeadlessChildSurface::create(std::string* error)
{
    auto surface = HeadlessGLSurface::create(1, 1, error);
    if (!surface)
        return nullptr;
    return std::unique_ptr<HeadlessChildSurface>(new HeadlessChildSurface(std::move(surface)));
}

HeadlessChildSurface::HeadlessChildSurface(std::unique_ptr<HeadlessGLSurface> surface)
    : surface_(std::move(surface))
{
}

GLSurfaceFactory HeadlessChildSurface::factory()
{
    return [](const GLPixelFormat&) -> std::unique_ptr<GLChildSurface> {
        std::string error;
        auto surface = create(&error);
        if (!surface)
            throw std::runtime_error(error);
        return surface;
    };
}

void HeadlessChildSurface::setFrameSize(Size size)
{
    size_ = size;
    pixelWidth_ = pixelsOf(size.width);
    pixelHeight_ = pixelsOf(size.height);
    viewportStale_ = true;
}

bool HeadlessChildSurface::makeCurrentContext()
{
    if (!surface_->makeCurrent())
        return false;
    if (viewportStale_) {
        if (pixelWidth_ > surface_->width() || pixelHeight_ > surface_->height())
            if (!growTo(std::max(pixelWidth_, surface_->width()), std::max(pixelHeight_, surface_->height())))
                return false;
        glViewport(0, 0, pixelWidth_, pixelHeight_);
        viewportStale_ = false;
    }
    return true;
}

bool HeadlessChildSurface::growTo(int width, int height)
{
    const int oldWidth = surface_->width();
    const int oldHeight = surface_->height();
    std::vector<std::uint8_t> old(static_cast<std::size_t>(oldWidth) * oldHeight * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, oldWidth, oldHeight, GL_RGBA, GL_UNSIGNED_BYTE, old.data());
    if (!surface_->resize(width, height))
        return false;
    // A new pbuffer starts undefined; what lies beyond the old picture is black.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT);
    glDisable(GL_BLEND);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glWindowPos2i(0, 0);
    glDrawPixels(oldWidth, oldHeight, GL_RGBA, GL_UNSIGNED_BYTE, old.data());
    glPopAttrib();
    return true;
}

std::vector<std::uint8_t> HeadlessChildSurface::readPixels()
{
    makeCurrentContext();
    return readPixelsTopDown(pixelWidth_, pixelHeight_);
}
