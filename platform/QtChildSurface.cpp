// SPDX-License-Identifier: MIT
#include "QtChildSurface.h"

#include "SoftwareRasteriser.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QtGui/qguiapplication_platform.h>
#include <QRegion>

#include <GL/gl.h>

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

// A window that hands its update requests on: on Wayland they come with the
// compositor's frame callbacks.
class UpdatedWindow : public QWindow {
public:
    UpdatedWindow(QWindow* parent, std::function<void()> onUpdate) : QWindow(parent), onUpdate_(std::move(onUpdate)) {}

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            onUpdate_();
        return QWindow::event(event);
    }

private:
    std::function<void()> onUpdate_;
};

}  // namespace

QSurfaceFormat QtChildSurface::surfaceFormat(const GLPixelFormat&)
{
    // The picture is a framebuffer object of its own: the context's own
    // buffers are never drawn into.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setAlphaBufferSize(0);
    return format;
}

QtChildSurface::QtChildSurface(const GLPixelFormat& pixelFormat, QWindow* parent, PictureRenderer renderer)
    : window_(std::make_unique<UpdatedWindow>(parent, [this] { present(); })),
      onX11_(QGuiApplication::platformName() == QStringLiteral("xcb")),
      shown_(onX11_ ? ShownImage::kFewPixels : ShownImage::kFewRectangles)
{
    if (renderer != PictureRenderer::Memory) {
        const bool made = createContext(pixelFormat);
        if (made && renderer == PictureRenderer::Auto && isSoftwareRenderer(glRenderer_.c_str())) {
            picture_.reset();
            context_.doneCurrent();
            offscreen_.reset();
            contextValid_ = false;
            glRenderer_.clear();
        }
        canDraw_ = made || renderer == PictureRenderer::Auto;
    }
    window_->setSurfaceType(QSurface::RasterSurface);
    store_ = std::make_unique<QBackingStore>(window_.get());
    window_->create();
}

bool QtChildSurface::createContext(const GLPixelFormat& pixelFormat)
{
    context_.setFormat(surfaceFormat(pixelFormat));
    if (!context_.create())
        return false;
    offscreen_ = std::make_unique<QOffscreenSurface>();
    offscreen_->setFormat(context_.format());
    offscreen_->create();
    if (!offscreen_->isValid() || !context_.makeCurrent(offscreen_.get()))
        return false;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    glRenderer_ = renderer ? renderer : "";
    contextValid_ = true;
    return true;
}

QtChildSurface::~QtChildSurface()
{
    // The framebuffer object goes with the context it was made in.
    if (picture_ && context_.makeCurrent(offscreen_.get()))
        picture_.reset();
    if (QOpenGLContext::currentContext() == &context_)
        context_.doneCurrent();
}

int QtChildSurface::pixelWidth() const { return devicePixels(size_.width, window_->devicePixelRatio()); }
int QtChildSurface::pixelHeight() const { return devicePixels(size_.height, window_->devicePixelRatio()); }

void QtChildSurface::setFrameSize(Size size)
{
    size_ = size;
    // The window counts in the same units as the view; only the picture
    // counts device pixels.
    window_->resize(devicePixels(size.width, 1.0), devicePixels(size.height, 1.0));
    viewportStale_ = true;
}

bool QtChildSurface::makeCurrentContext()
{
    if (!contextValid_ || !context_.makeCurrent(offscreen_.get()))
        return false;
    const int width = std::max(1, pixelWidth()), height = std::max(1, pixelHeight());
    if (!picture_ || picture_->width() != width || picture_->height() != height) {
        // A new size begins a new, black picture.
        picture_.reset();
        picture_ = PictureFramebuffer::create(width, height);
        if (!picture_)
            return false;
        viewportStale_ = true;
    }
    picture_->bind();
    if (viewportStale_) {
        glViewport(0, 0, pixelWidth(), pixelHeight());
        viewportStale_ = false;
    }
    return true;
}

std::uint32_t* QtChildSurface::pictureMemory(int width, int height, int stride)
{
    if (!onX11_ || contextValid_ || sharingRefused_)
        return nullptr;
    if (shared_ && shared_->width() == width && shared_->height() == height && shared_->stride() == stride)
        return shared_->pixels();
    shared_.reset();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    shared_ = XcbSharedImage::create(x11 ? x11->connection() : nullptr, static_cast<std::uint32_t>(window_->winId()),
                                     width, height, stride);
    // A server that cannot share memory with us will not later either.
    sharingRefused_ = !shared_;
    return shared_ ? shared_->pixels() : nullptr;
}

void QtChildSurface::showPicture(const RasterFrame& frame)
{
    if (usesPresenter()) {
        presenter_->add(frame);
        schedulePresent();
        return;
    }
    showingShared_ = shared_ && frame.pixels == shared_->pixels();
    shown_.add(frame, !showingShared_);
    schedulePresent();
}

bool QtChildSurface::usesPresenter()
{
    if (presenter_)
        return true;
    // A window with decorations stays with Qt's backing store, which draws
    // them. A fullscreen one is known as such once the compositor has said
    // so, some frames after it first shows.
    if (presenterRefused_ || onX11_ || contextValid_ || !window_->isExposed() ||
        !window_->windowStates().testFlag(Qt::WindowFullScreen))
        return false;
    presenter_ = WaylandPresenter::create(window_.get());
    presenterRefused_ = !presenter_;
    if (presenter_)
        for (const ShownImage::Overlay slot : {ShownImage::kViewOverlay, ShownImage::kHostOverlay})
            presenter_->setOverlay(slot, shown_.overlay(slot), shown_.overlayCorner(slot));
    return presenter_ != nullptr;
}

void QtChildSurface::presentOwnBuffers()
{
    if (presenter_->canShow() && presenter_->show())
        presentPending_ = false;
}

bool QtChildSurface::readyForFrame()
{
    if (presenter_ && presentPending_)
        presentOwnBuffers();
    return !presentPending_;
}

void QtChildSurface::frameFlushed()
{
    if (!picture_ || !context_.makeCurrent(offscreen_.get()))
        return;
    shown_.add(picture_->read());
    schedulePresent();
}

void QtChildSurface::setOverlay(Overlay slot, QImage image, QPoint at)
{
    const ShownImage::Overlay shownSlot = slot == kViewOverlay ? ShownImage::kViewOverlay : ShownImage::kHostOverlay;
    if (presenter_)
        presenter_->setOverlay(shownSlot, image, at);
    shown_.setOverlay(shownSlot, std::move(image), at);
}

void QtChildSurface::showAllAgain()
{
    if (presenter_)
        presenter_->addWhole();
    shown_.addWhole();
    schedulePresent();
}

void QtChildSurface::schedulePresent()
{
    if (onX11_) {
        present();
        return;
    }
    if (presenter_) {
        // Shown at once when the compositor has asked for a frame and a
        // buffer is free; else when the host next asks readyForFrame().
        presentPending_ = true;
        presentOwnBuffers();
        return;
    }
    if (!presentPending_) {
        presentPending_ = true;
        window_->requestUpdate();
    }
}

void QtChildSurface::present()
{
    if (presenter_) {
        if (presentPending_)
            presentOwnBuffers();
        return;
    }
    presentPending_ = false;
    if (!window_->isExposed() || !shown_.pending()) {
        // Shown in full once it can be seen again.
        if (!window_->isExposed())
            shown_.addWhole();
        return;
    }
    if (showingShared_) {
        const std::vector<PixelRect> rects = shown_.apply(nullptr, 0, false);
        const QImage* overlays[] = {&shown_.overlay(ShownImage::kViewOverlay), &shown_.overlay(ShownImage::kHostOverlay)};
        const QPoint corners[] = {shown_.overlayCorner(ShownImage::kViewOverlay),
                                  shown_.overlayCorner(ShownImage::kHostOverlay)};
        shared_->show(rects, overlays, corners);
        return;
    }
    bool fresh = false;
    if (store_->size() != window_->size()) {
        store_->resize(window_->size());
        fresh = true;
    }
    // Qt is given no region to paint. On Wayland it would clear it to
    // transparent, where only what changed is written (the buffer it hands
    // out holds the last picture all the same). On X11 it would wait for a
    // reply from the server whenever the region meets what the last flush
    // sent, which it nearly always does: a round trip a frame, some 0.15 ms
    // of the program's time at 1920x1080. Without the wait a pixel may
    // change while the server still copies the last frame from shared
    // memory; it is in this frame's rectangles, sent right after.
    store_->beginPaint(QRegion());
    QPaintDevice* device = store_->paintDevice();
    if (!device || device->devType() != QInternal::Image) {
        store_->endPaint();
        return;
    }
    auto* image = static_cast<QImage*>(device);
    if (image->width() < shown_.width() || image->height() < shown_.height() || image->depth() != 32) {
        store_->endPaint();
        shown_.addWhole();
        return;
    }
    const std::vector<PixelRect> rects = shown_.apply(image->bits(), image->bytesPerLine(), fresh);
    store_->endPaint();
    // The backing store counts in window units.
    const qreal ratio = window_->devicePixelRatio();
    QRegion region;
    for (const PixelRect& r : rects)
        region += QRectF(r.x / ratio, r.y / ratio, r.width / ratio, r.height / ratio).toAlignedRect();
    if (!region.isEmpty())
        store_->flush(region);
}
