// SPDX-License-Identifier: MIT
#include "QtChildSurface.h"

#include "ExtensionList.h"

#include <QEvent>
#include <QGuiApplication>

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
    // A swap never waits for the compositor: the picture is swapped only
    // when it asks for one (the frame callback), and a wait in the swap
    // would hold every other window's frame and the program's input.
    if (showing == Showing::Framebuffer)
        format.setSwapInterval(0);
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
        if (createContext(pixelFormat, Showing::Framebuffer))
            showing_ = Showing::Framebuffer;
    } else if (createContext(pixelFormat, Showing::CopySubBuffer)) {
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
    if (picture_ && context_.makeCurrent(window_.get()))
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
    if (!contextValid_ || !context_.makeCurrent(window_.get()))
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
    if (showing_ == Showing::Framebuffer && !presentPending_) {
        presentPending_ = true;
        window_->requestUpdate();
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
    }
    picture_->bind();
    return true;
}

void QtChildSurface::present()
{
    if (!presentPending_)
        return;
    presentPending_ = false;
    if (!picture_ || !window_->isExposed() || !context_.makeCurrent(window_.get()))
        return;
    picture_->copyTo(context_.defaultFramebufferObject());
    context_.swapBuffers(window_.get());
    picture_->bind();
}
