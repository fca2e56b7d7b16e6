// SPDX-License-Identifier: MIT
#include "QtChildSurface.h"

#include "ExtensionList.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QRegion>

#include <GL/gl.h>
#include <GL/glx.h>
#include <GL/glxext.h>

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

// Only X11 shows a window's GL drawing without a buffer swap.
bool onX11() { return QGuiApplication::platformName() == QStringLiteral("xcb"); }

}  // namespace

QSurfaceFormat QtChildSurface::surfaceFormat(const GLPixelFormat&, Showing showing)
{
    // The colour size is a minimum with the largest available preferred, so
    // no exact size is asked for: the default is the screen's own.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(showing == Showing::Flush ? QSurfaceFormat::SingleBuffer : QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setAlphaBufferSize(0);
    return format;
}

QtChildSurface::QtChildSurface(const GLPixelFormat& pixelFormat, QWindow* parent)
    : window_(std::make_unique<UpdatedWindow>(parent, [this] { present(); }))
{
    // The context decides: only a GLX context can copy part of its back
    // buffer to the screen. Without that the window is single-buffered.
    if (!onX11()) {
        if (createContext(pixelFormat, Showing::Framebuffer)) {
            showing_ = Showing::Framebuffer;
            offscreen_ = std::make_unique<QOffscreenSurface>();
            offscreen_->setFormat(context_.format());
            offscreen_->create();
            contextValid_ = offscreen_->isValid();
        }
        window_->setSurfaceType(QSurface::RasterSurface);
        store_ = std::make_unique<QBackingStore>(window_.get());
        window_->create();
        return;
    }
    if (createContext(pixelFormat, Showing::CopySubBuffer)) {
        copySubBuffer_ = findCopySubBuffer();
        if (copySubBuffer_)
            showing_ = Showing::CopySubBuffer;
        else
            createContext(pixelFormat, Showing::Flush);
    }
    window_->setSurfaceType(QSurface::OpenGLSurface);
    window_->setFormat(context_.format());
    window_->create();
}

bool QtChildSurface::createContext(const GLPixelFormat& pixelFormat, Showing showing)
{
    context_.setFormat(surfaceFormat(pixelFormat, showing));
    contextValid_ = context_.create();
    return contextValid_;
}

QtChildSurface::CopySubBufferFunction QtChildSurface::findCopySubBuffer()
{
    auto* glx = context_.nativeInterface<QNativeInterface::QGLXContext>();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!glx || !x11 || !x11->display() || context_.format().swapBehavior() != QSurfaceFormat::DoubleBuffer)
        return nullptr;
    Display* display = x11->display();
    if (!extensionListHas(glXQueryExtensionsString(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer"))
        return nullptr;
    display_ = display;
    return glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA"));
}

QtChildSurface::~QtChildSurface()
{
    // The framebuffer object goes with the context it was made in.
    if (picture_ && context_.makeCurrent(drawable()))
        picture_.reset();
    if (QOpenGLContext::currentContext() == &context_)
        context_.doneCurrent();
}

int QtChildSurface::pixelWidth() const { return devicePixels(size_.width, window_->devicePixelRatio()); }
int QtChildSurface::pixelHeight() const { return devicePixels(size_.height, window_->devicePixelRatio()); }

void QtChildSurface::setFrameSize(Size size)
{
    // A new back buffer starts undefined; the picture is put back into it
    // at the next makeCurrentContext().
    if (showing_ == Showing::CopySubBuffer && !kept_ && contextValid_ && context_.makeCurrent(window_.get()))
        kept_ = KeptPicture::read(pixelWidth(), pixelHeight());
    size_ = size;
    // The window counts in the same units as the view; only the viewport
    // counts device pixels.
    window_->resize(devicePixels(size.width, 1.0), devicePixels(size.height, 1.0));
    viewportStale_ = true;
}

bool QtChildSurface::makeCurrentContext()
{
    if (!contextValid_ || !context_.makeCurrent(drawable()))
        return false;
    if (showing_ == Showing::Framebuffer && !bindPicture())
        return false;
    if (viewportStale_) {
        // Mesa's software GLX driver takes a window's new size for the
        // back buffer only at a buffer swap. Shown now, the buffer holds
        // the picture as it stood: the swap shows nothing new.
        if (showing_ == Showing::CopySubBuffer)
            glXSwapBuffers(static_cast<Display*>(display_), static_cast<GLXDrawable>(window_->winId()));
        glViewport(0, 0, pixelWidth(), pixelHeight());
        viewportStale_ = false;
        if (kept_) {
            kept_->restore(pixelWidth(), pixelHeight());
            kept_.reset();
            damage_.addWhole();
        }
    }
    return true;
}

void QtChildSurface::addDamage(Rect changed) { damage_.add(changed); }

void QtChildSurface::frameFlushed()
{
    const std::vector<PixelRect> rects = damage_.take(pixelWidth(), pixelHeight(), window_->devicePixelRatio());
    if (showing_ == Showing::Framebuffer) {
        if (!unshownWhole_)
            unshown_.insert(unshown_.end(), rects.begin(), rects.end());
        if (!presentPending_) {
            presentPending_ = true;
            window_->requestUpdate();
        }
    }
    if (showing_ != Showing::CopySubBuffer)
        return;
    const auto copy = reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(copySubBuffer_);
    const auto drawable = static_cast<GLXDrawable>(window_->winId());
    for (const PixelRect& r : rects)
        copy(static_cast<Display*>(display_), drawable, r.x, r.y, r.width, r.height);
}

bool QtChildSurface::bindPicture()
{
    const QSize wanted(std::max(1, pixelWidth()), std::max(1, pixelHeight()));
    if (!picture_ || picture_->size() != wanted) {
        // The picture stays at the lower-left corner, as on X11.
        auto made = PictureFramebuffer::create(wanted, picture_.get());
        if (!made)
            return false;
        picture_ = std::move(made);
        unshownWhole_ = true;
    }
    picture_->bind();
    return true;
}

QSurface* QtChildSurface::drawable() const
{
    if (offscreen_)
        return offscreen_.get();
    return window_.get();
}

void QtChildSurface::present()
{
    if (!presentPending_)
        return;
    presentPending_ = false;
    if (!picture_ || !window_->isExposed() || !context_.makeCurrent(drawable())) {
        unshownWhole_ = true;
        unshown_.clear();
        return;
    }
    if (store_->size() != window_->size()) {
        store_->resize(window_->size());
        unshownWhole_ = true;
    }
    if (unshownWhole_)
        unshown_.assign(1, PixelRect{0, 0, picture_->size().width(), picture_->size().height()});
    // The backing store counts in window units from the top-left corner.
    const qreal ratio = window_->devicePixelRatio();
    const int storeHeight = qRound(store_->size().height() * ratio);
    QRegion region;
    for (const PixelRect& r : unshown_)
        region += QRectF(r.x / ratio, (storeHeight - r.y - r.height) / ratio, r.width / ratio, r.height / ratio)
                      .toAlignedRect();
    store_->beginPaint(region);
    QPaintDevice* device = store_->paintDevice();
    if (device && device->devType() == QInternal::Image)
        for (const PixelRect& r : unshown_)
            picture_->readInto(r, static_cast<QImage*>(device));
    store_->endPaint();
    store_->flush(region);
    unshown_.clear();
    unshownWhole_ = false;
    picture_->bind();
}
