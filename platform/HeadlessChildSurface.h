// SPDX-License-Identifier: MIT
#pragma once

#include "Damage.h"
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
    void addDamage(Rect changed) override;
    // Shows nothing (there is no display), but when keepShown(true) was set
    // it copies the marked rectangles into a picture of what a display
    // would show, so that a test can check that every change was shown.
    void frameFlushed() override;

    void keepShown(bool keep) { keepShown_ = keep; }
    // What a display would show, laid out as readPixels(): black where
    // nothing was shown yet.
    std::vector<std::uint8_t> shownPixels() const;
    // The area of the rectangles addDamage() was given, within the view:
    // how much of the picture its drawers said they changed.
    double markedArea() const { return markedArea_; }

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
    Damage damage_;
    bool keepShown_ = false;
    std::vector<std::uint8_t> shown_;  // bottom row first, the whole buffer
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    double markedArea_ = 0.0;
};
