// SPDX-License-Identifier: MIT
#include "HeadlessChildSurface.h"

#include "SoftwareRasteriser.h"

#include <GL/gl.h>

#include <algorithm>
#include <stdexcept>

namespace {

// Whole pixels of a view extent; NaN and negative sizes are empty, and no
// picture grows beyond what a GL could give.
int pixelsOf(float extent)
{
    // The negated test sends NaN to 0 as well; the cast truncates, so 99.7 units give 99 pixels.
    if (!(extent > 0.0f))
        return 0;
    return static_cast<int>(std::min(extent, 16384.0f));
}

}  // namespace

std::unique_ptr<HeadlessChildSurface> HeadlessChildSurface::create(PictureRenderer renderer, std::string* error)
{
    // The surface is made before the renderer is looked at, so every path except a failed GL
    // request returns one.
    std::unique_ptr<HeadlessChildSurface> made(new HeadlessChildSurface);
    // Without gl_ the surface keeps its picture in the view's memory.
    if (renderer == PictureRenderer::Memory)
        return made;
    std::string why;
    // The pbuffer is only 1 x 1 because only the context matters: the picture is drawn into the
    // framebuffer that makeCurrentContext() makes.
    made->gl_ = HeadlessGLSurface::create(1, 1, &why);
    if (!made->gl_) {
        // Auto falls back to memory and leaves *error untouched.
        if (renderer == PictureRenderer::Auto)
            return made;
        if (error)
            *error = why;
        return nullptr;
    }
    // HeadlessGLSurface::create leaves the new context current, so glGetString queries it.
    if (renderer == PictureRenderer::Auto &&
        isSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER))))
        made->gl_.reset();
    return made;
}

GLSurfaceFactory HeadlessChildSurface::factory(PictureRenderer renderer)
{
    // The pixel format is not consulted, and the reason a creation fails becomes the exception's
    // message.
    return [renderer](const GLPixelFormat&) -> std::unique_ptr<GLChildSurface> {
        std::string error;
        auto surface = create(renderer, &error);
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
    // The framebuffer is left alone here; makeCurrentContext() remakes it at its next call.
    viewportStale_ = true;
}

bool HeadlessChildSurface::makeCurrentContext()
{
    if (!gl_ || !gl_->makeCurrent())
        return false;
    if (!picture_ || picture_->width() != pixelWidth_ || picture_->height() != pixelHeight_) {
        // The old framebuffer is released before the new one is made, so the two never hold memory
        // at once.
        picture_.reset();
        // The framebuffer is at least 1 x 1, even for an empty size.
        picture_ = PictureFramebuffer::create(std::max(1, pixelWidth_), std::max(1, pixelHeight_));
        if (!picture_)
            return false;
        viewportStale_ = true;
    }
    // It is bound on every call, so the GL calls that follow draw into the picture.
    picture_->bind();
    if (viewportStale_) {
        glViewport(0, 0, pixelWidth_, pixelHeight_);
        viewportStale_ = false;
    }
    return true;
}

void HeadlessChildSurface::showPicture(const RasterFrame& frame)
{
    shown_.add(frame);
    present();
}

void HeadlessChildSurface::frameFlushed()
{
    if (!picture_ || !gl_ || !gl_->makeCurrent())
        return;
    // This needs the context current because the picture is read back through the GL.
    shown_.add(picture_->read());
    present();
}

void HeadlessChildSurface::setOverlay(Overlay slot, QImage image, QPoint at)
{
    shown_.setOverlay(slot == kViewOverlay ? ShownImage::kViewOverlay : ShownImage::kHostOverlay, std::move(image),
                      at);
}

void HeadlessChildSurface::present()
{
    // When the size of what is shown changes, the display starts black, and apply() is told it is
    // fresh.
    const bool fresh = display_.width() != shown_.width() || display_.height() != shown_.height();
    if (fresh) {
        display_ = QImage(shown_.width(), shown_.height(), QImage::Format_RGB32);
        display_.fill(Qt::black);
    }
    // The count is reset before the null check, so a display with no pixels reports 0 sent.
    sentPixels_ = 0;
    if (display_.isNull())
        return;
    // Adds up the area of each rectangle apply() wrote, counted in long long.
    for (const PixelRect& r : shown_.apply(display_.bits(), display_.bytesPerLine(), fresh))
        sentPixels_ += static_cast<long long>(r.width) * r.height;
}

std::vector<std::uint8_t> HeadlessChildSurface::readPixels() const
{
    // The buffer is sized by the surface's pixel size, not the display's: where the display is
    // smaller (no frame shown since a resize), pixels stay black with A 255.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(pixelWidth_) * pixelHeight_ * 4, 0);
    for (int y = 0; y < pixelHeight_; ++y)
        for (int x = 0; x < pixelWidth_; ++x) {
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * pixelWidth_ + x) * 4];
            out[3] = 255;
            if (x >= display_.width() || y >= display_.height())
                continue;
            // Format_RGB32 stores each pixel as a QRgb, so a scan line reads as an array of them.
            const QRgb pixel = reinterpret_cast<const QRgb*>(display_.constScanLine(y))[x];
            out[0] = static_cast<std::uint8_t>(qRed(pixel));
            out[1] = static_cast<std::uint8_t>(qGreen(pixel));
            out[2] = static_cast<std::uint8_t>(qBlue(pixel));
        }
    return rgba;
}
