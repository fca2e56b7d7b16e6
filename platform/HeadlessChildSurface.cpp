// SPDX-License-Identifier: MIT
#include "HeadlessChildSurface.h"

#include "KeptPicture.h"

#include <GL/gl.h>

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
    const KeptPicture old = KeptPicture::read(surface_->width(), surface_->height());
    if (!surface_->resize(width, height))
        return false;
    // A new pbuffer starts undefined; what lies beyond the old picture is black.
    old.restore(width, height);
    // What the display showed is kept the same way.
    if (!shown_.empty()) {
        std::vector<std::uint8_t> grown(static_cast<std::size_t>(width) * height * 4);
        for (int row = 0; row < shownHeight_; ++row)
            std::copy_n(&shown_[static_cast<std::size_t>(row) * shownWidth_ * 4], shownWidth_ * 4,
                        &grown[static_cast<std::size_t>(row) * width * 4]);
        shown_ = std::move(grown);
        shownWidth_ = width;
        shownHeight_ = height;
    }
    return true;
}

void HeadlessChildSurface::addDamage(Rect changed)
{
    damage_.add(changed);
    const double x0 = std::max(0.0f, changed.origin.x), y0 = std::max(0.0f, changed.origin.y);
    const double x1 = std::min(size_.width, changed.origin.x + changed.size.width);
    const double y1 = std::min(size_.height, changed.origin.y + changed.size.height);
    if (x1 > x0 && y1 > y0)
        markedArea_ += (x1 - x0) * (y1 - y0);
}

void HeadlessChildSurface::frameFlushed()
{
    const std::vector<PixelRect> rects = damage_.take(pixelWidth_, pixelHeight_, 1.0);
    if (!keepShown_)
        return;
    const int width = surface_->width(), height = surface_->height();
    if (shown_.empty()) {
        shown_.assign(static_cast<std::size_t>(width) * height * 4, 0);
        shownWidth_ = width;
        shownHeight_ = height;
    }
    glFinish();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, shownWidth_);
    for (const PixelRect& r : rects) {
        glReadPixels(r.x, r.y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                     &shown_[(static_cast<std::size_t>(r.y) * shownWidth_ + r.x) * 4]);
    }
    glPopClientAttrib();
}

std::vector<std::uint8_t> HeadlessChildSurface::shownPixels() const
{
    // Bottom row first as kept; the view's part, top row first, as readPixels gives it.
    const std::size_t rowBytes = static_cast<std::size_t>(pixelWidth_) * 4;
    std::vector<std::uint8_t> topDown(rowBytes * pixelHeight_);
    if (shown_.empty())
        return topDown;
    for (int row = 0; row < pixelHeight_; ++row)
        std::copy_n(&shown_[static_cast<std::size_t>(pixelHeight_ - 1 - row) * shownWidth_ * 4], rowBytes,
                    &topDown[static_cast<std::size_t>(row) * rowBytes]);
    return topDown;
}

std::vector<std::uint8_t> HeadlessChildSurface::readPixels()
{
    makeCurrentContext();
    return readPixelsTopDown(pixelWidth_, pixelHeight_);
}
