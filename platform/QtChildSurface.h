// SPDX-License-Identifier: MIT
#pragma once

#include "GLChildSurface.h"
#include "PictureFramebuffer.h"
#include "ShownImage.h"
#include "WaylandPresenter.h"
#include "XcbSharedImage.h"

#include <QBackingStore>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QWindow>

#include <memory>

// A view's child surface on a desktop: a native raster window with Qt's
// backing store (shared memory with the X server through MIT-SHM, or with
// the Wayland compositor through wl_shm). It is a top-level window, or the
// child of `parent` (for instance a foreign window wrapped by
// QWindow::fromWinId).
//
// The picture is kept in the view's memory, or, with the GL, in a
// framebuffer object read back into memory after each frame; either way
// only the pixels that changed are copied into the backing store, and only
// the rectangles around them flushed (ShownImage). On X11 a picture kept in
// memory lies in memory shared with the server (XcbSharedImage), and
// nothing is copied; on Wayland a fullscreen one goes through buffers of
// our own (WaylandPresenter), each copied only what it missed.
//
// On X11 a frame is shown as soon as it is drawn. On Wayland it is shown at
// the compositor's next frame callback, which Qt delivers as an update
// request; until then readyForFrame() is false.
class QtChildSurface : public GLChildSurface {
public:
    QtChildSurface(const GLPixelFormat& format, QWindow* parent, PictureRenderer renderer);
    ~QtChildSurface() override;

    void setFrameSize(Size size) override;
    Size frameSize() const override { return size_; }
    int pixelWidth() const override;
    int pixelHeight() const override;
    double pixelRatio() const override { return window_->devicePixelRatio(); }
    bool keepsPictureInMemory() const override { return !contextValid_; }
    std::uint32_t* pictureMemory(int width, int height, int stride) override;
    void showPicture(const RasterFrame& frame) override;
    bool makeCurrentContext() override;
    void frameFlushed() override;
    void setOverlay(Overlay slot, QImage image, QPoint at) override;
    void showAllAgain() override;
    bool readyForFrame() override;

    // The host shows it, listens to its events and reads its geometry.
    QWindow* window() const { return window_.get(); }
    // False when the GL was asked for and could not be had.
    bool canDraw() const { return canDraw_; }
    // Whether frames go through the surface's own Wayland buffers.
    bool showsThroughOwnBuffers() const { return presenter_ != nullptr; }
    // Whether the last frame was shown from memory shared with the X server.
    bool showsSharedPicture() const { return showingShared_; }
    // What the GL calls itself; empty when the picture is in memory.
    const std::string& glRenderer() const { return glRenderer_; }

    static QSurfaceFormat surfaceFormat(const GLPixelFormat& format);

private:
    bool createContext(const GLPixelFormat& format);
    // Shown now on X11, at the next frame callback on Wayland.
    void schedulePresent();
    // What changed, into the backing store, flushed.
    void present();

    std::unique_ptr<QWindow> window_;
    std::unique_ptr<QOffscreenSurface> offscreen_;
    std::unique_ptr<QBackingStore> store_;
    QOpenGLContext context_;
    std::unique_ptr<PictureFramebuffer> picture_;
    Size size_;
    bool contextValid_ = false;
    bool canDraw_ = true;
    bool viewportStale_ = true;
    bool presentPending_ = false;
    bool onX11_ = false;
    std::string glRenderer_;
    ShownImage shown_;
    // On X11 the picture kept in memory lies where the server reads it.
    std::unique_ptr<XcbSharedImage> shared_;
    bool sharingRefused_ = false;
    bool showingShared_ = false;
    // On Wayland a fullscreen picture kept in memory goes through buffers
    // of our own.
    bool usesPresenter();
    void presentOwnBuffers();
    std::unique_ptr<WaylandPresenter> presenter_;
    bool presenterRefused_ = false;
};
