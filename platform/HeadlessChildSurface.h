// SPDX-License-Identifier: MIT
#pragma once

#include "GLChildSurface.h"
#include "HeadlessGLSurface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A view's child surface with no display: an EGL pbuffer. Like a window of
// the desktop, the picture is anchored at the lower-left corner and survives
// a resize; the buffer only grows, and a growth copies the old picture over.
class HeadlessChildSurface : public GLChildSurface {
public:
    // Null with a reason in *error when no surfaceless context can be had.
    static std::unique_ptr<HeadlessChildSurface> create(std::string* error);

    void setFrameSize(Size size) override;
    Size frameSize() const override { return size_; }
    bool makeCurrentContext() override;

    // The view's part of the picture, top row first, R, G, B, A a pixel.
    std::vector<std::uint8_t> readPixels();
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    // A factory for views that draw off-screen; it throws std::runtime_error
    // when no surfaceless context can be had.
    static GLSurfaceFactory factory();

private:
    explicit HeadlessChildSurface(std::unique_ptr<HeadlessGLSurface> surface);
    bool growTo(int width, int height);

    std::unique_ptr<HeadlessGLSurface> surface_;
    Size size_;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    bool viewportStale_ = true;
};
