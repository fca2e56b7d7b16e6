// SPDX-License-Identifier: MIT
#pragma once

#include "GLChildSurface.h"
#include "HeadlessGLSurface.h"
#include "PictureFramebuffer.h"
#include "ShownImage.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A view's child surface with no display. The picture is kept in the
// view's memory, or drawn by an EGL surfaceless context (Mesa's llvmpipe)
// into a framebuffer object; what a display would show is kept in memory
// too, brought up to date the way a window's is.
class HeadlessChildSurface : public GLChildSurface {
public:
    // Null with a reason in *error when the GL was asked for and no
    // surfaceless context can be had. Auto takes the view's memory unless
    // the context is hardware.
    static std::unique_ptr<HeadlessChildSurface> create(PictureRenderer renderer, std::string* error);

    void setFrameSize(Size size) override;
    Size frameSize() const override { return size_; }
    int pixelWidth() const override { return pixelWidth_; }
    int pixelHeight() const override { return pixelHeight_; }
    bool keepsPictureInMemory() const override { return !gl_; }
    void showPicture(const RasterFrame& frame) override;
    bool makeCurrentContext() override;
    void frameFlushed() override;
    void setOverlay(Overlay slot, QImage image, QPoint at) override;
    void showAllAgain() override { shown_.addWhole(); }

    // What a display would show, top row first, R, G, B, A a pixel (A 255);
    // black before anything was shown.
    std::vector<std::uint8_t> readPixels() const;
    // The same as an image.
    const QImage& display() const { return display_; }
    // How many pixels the last frame sent to the display.
    long long sentPixels() const { return sentPixels_; }

    // A factory for views that draw off-screen; it throws std::runtime_error
    // when the GL was asked for and cannot be had.
    static GLSurfaceFactory factory(PictureRenderer renderer = PictureRenderer::GL);

private:
    HeadlessChildSurface() = default;
    void present();

    std::unique_ptr<HeadlessGLSurface> gl_;
    std::unique_ptr<PictureFramebuffer> picture_;
    Size size_;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    bool viewportStale_ = true;
    ShownImage shown_;
    QImage display_;
    long long sentPixels_ = 0;
};
