// SPDX-License-Identifier: MIT
#include "WaylandPresenter.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

namespace {

// With no window, a resource of the whole platform integration (the display); with one, a resource
// of that window (its surface).
void* nativeResource(const char* name, QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native)
        return nullptr;
    return window ? native->nativeResourceForWindow(name, window) : native->nativeResourceForIntegration(name);
}

// Binds wl_shm at version 1 into the wl_shm* that data points to; other globals are ignored.
void registryGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t)
{
    if (std::strcmp(interface, wl_shm_interface.name) == 0)
        *static_cast<wl_shm**>(data) = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

// Removals are ignored.
void registryGlobalRemove(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{registryGlobal, registryGlobalRemove};

}  // namespace

// Null unless Qt runs on Wayland, the display is available and the compositor offers wl_shm.
std::unique_ptr<WaylandPresenter> WaylandPresenter::create(QWindow* window)
{
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        return nullptr;
    auto* display = static_cast<wl_display*>(nativeResource("wl_display", nullptr));
    if (!display)
        return nullptr;
    auto presenter = std::make_unique<WaylandPresenter>(Made{}, window, display);
    return presenter->shm_ ? std::move(presenter) : nullptr;
}

WaylandPresenter::WaylandPresenter(Made, QWindow* window, wl_display* display) : window_(window), display_(display)
{
    // Our objects' events go to a queue of our own, dispatched only here:
    // Qt's thread reads them from the socket, Qt never sees them.
    queue_ = wl_display_create_queue(display_);
    // A wrapper set to our queue makes the registry belong to our queue from its creation, so no
    // event of it can reach Qt's default queue first.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(registry, &kRegistryListener, &shm_);
    // The roundtrip on our queue delivers the globals, filling shm_ before the constructor
    // returns.
    wl_display_roundtrip_queue(display_, queue_);
    // The registry is not needed once wl_shm is bound; the binding outlives it.
    wl_registry_destroy(registry);
}

WaylandPresenter::~WaylandPresenter()
{
    // Destroyed so that frameDone() cannot run later with a dangling presenter.
    if (frameCallback_)
        wl_callback_destroy(frameCallback_);
    dropBuffers();
    if (shm_)
        wl_shm_destroy(shm_);
    // Sends the destruction requests before the queue goes away.
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
}

// The compositor no longer reads the buffer, so it can be drawn into again.
void WaylandPresenter::released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }

void WaylandPresenter::frameDone(void* data, wl_callback* callback, std::uint32_t)
{
    auto* presenter = static_cast<WaylandPresenter*>(data);
    wl_callback_destroy(callback);
    // Compared so that the callback of an earlier request does not clear the one pending now.
    if (presenter->frameCallback_ == callback)
        presenter->frameCallback_ = nullptr;
}

void WaylandPresenter::dropBuffers()
{
    for (auto& buffer : buffers_)
        if (buffer) {
            wl_buffer_destroy(buffer->buffer);
            buffer.reset();
        }
    // Replaces the mapping; a size of 0 makes the next ensureBuffers() build new buffers.
    memory_ = SharedMemory();
    width_ = height_ = 0;
}

bool WaylandPresenter::ensureBuffers(int width, int height)
{
    if (buffers_[0] && width == width_ && height == height_)
        return true;
    dropBuffers();
    if (width <= 0 || height <= 0)
        return false;
    // Four bytes a pixel, with both buffers in one pool: at 1920x1080 one is 8 294 400 bytes, the
    // pool is twice that, and buffer 1 starts at offset one.
    const std::size_t one = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    memory_ = SharedMemory::create("tesmora-buffers", 2 * one);
    if (!memory_)
        return false;
    width_ = width;
    height_ = height;
    wl_shm_pool* pool = wl_shm_create_pool(shm_, memory_.descriptor(), static_cast<std::int32_t>(2 * one));
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        auto buffer = std::make_unique<Buffer>();
        buffer->pixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(memory_.data()) + i * one);
        buffer->buffer = wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(i * one), width, height, width * 4,
                                                   WL_SHM_FORMAT_XRGB8888);
        static constexpr wl_buffer_listener kListener{released};
        wl_buffer_add_listener(buffer->buffer, &kListener, buffer.get());
        // Seeded with the last frame stripped of its runs; a fresh ShownImage starts whole, so its
        // first apply() copies everything. The overlays are set again for the same reason.
        buffer->shown.add(last_);
        for (int slot = 0; slot < ShownImage::kOverlays; ++slot)
            buffer->shown.setOverlay(static_cast<ShownImage::Overlay>(slot), overlays_[slot].image, overlays_[slot].at);
        buffers_[i] = std::move(buffer);
    }
    // Destroying the pool does not destroy the buffers made from it, which keep their memory.
    wl_shm_pool_destroy(pool);
    return true;
}

wl_surface* WaylandPresenter::currentSurface() const
{
    return static_cast<wl_surface*>(nativeResource("surface", window_));
}

// Only events already read into our queue are handled; the socket itself is read by Qt's thread.
void WaylandPresenter::dispatch() { wl_display_dispatch_queue_pending(display_, queue_); }

void WaylandPresenter::add(const RasterFrame& frame)
{
    // Kept without its run list, which would not stay valid, to seed buffers made later.
    last_ = frame;
    last_.changedRuns = {};
    // Each buffer gathers the changes since it was last drawn, so a buffer shown two frames ago
    // gets both frames' changes at its next apply().
    for (auto& buffer : buffers_)
        if (buffer)
            buffer->shown.add(frame);
}

void WaylandPresenter::setOverlay(ShownImage::Overlay slot, const QImage& image, QPoint at)
{
    overlays_[slot] = Placed{image, at};
    for (auto& buffer : buffers_)
        if (buffer)
            buffer->shown.setOverlay(slot, image, at);
}

void WaylandPresenter::addWhole()
{
    for (auto& buffer : buffers_)
        if (buffer)
            buffer->shown.addWhole();
}

bool WaylandPresenter::canShow()
{
    // Handles any frame callback first, so a finished frame reports that a new one can be shown.
    dispatch();
    return !frameCallback_;
}

bool WaylandPresenter::show()
{
    wl_surface* surface = currentSurface();
    if (!surface || !last_.pixels)
        return false;
    if (surface != surface_) {
        // A new surface (Qt makes one when a window is shown again): what
        // was asked of the old one is void, and the new one shows nothing.
        if (frameCallback_) {
            wl_callback_destroy(frameCallback_);
            frameCallback_ = nullptr;
        }
        for (auto& buffer : buffers_)
            if (buffer) {
                buffer->busy = false;
                // The new surface shows nothing, so each buffer must send its whole picture.
                buffer->shown.addWhole();
            }
        surface_ = surface;
    }
    dispatch();
    // One frame at a time: nothing more is shown until the compositor answers the last frame
    // request.
    if (frameCallback_ || !ensureBuffers(last_.width, last_.height))
        return false;
    Buffer* free = nullptr;
    for (auto& buffer : buffers_)
        if (!buffer->busy) {
            free = buffer.get();
            break;
        }
    // Both buffers still held by the compositor: the frame is skipped and its changes stay pending
    // in the buffers.
    if (!free)
        return false;
    const std::vector<PixelRect> rects = free->shown.apply(reinterpret_cast<std::uint8_t*>(free->pixels), width_ * 4, false);
    wl_surface_attach(surface, free->buffer, 0, 0);
    // Version 4 of wl_surface added damage in buffer coordinates; older surfaces take surface
    // coordinates.
    const bool inBufferPixels = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >= 4;
    for (const PixelRect& r : rects) {
        if (inBufferPixels)
            wl_surface_damage_buffer(surface, r.x, r.y, r.width, r.height);
        else
            wl_surface_damage(surface, r.x, r.y, r.width, r.height);
    }
    // A wrapper on our queue, so the frame callback's done event comes to dispatch() and not to
    // Qt.
    auto* wrapped = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue_);
    frameCallback_ = wl_surface_frame(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    static constexpr wl_callback_listener kFrameListener{frameDone};
    wl_callback_add_listener(frameCallback_, &kFrameListener, this);
    // The frame request comes before the commit, so the callback belongs to this commit.
    wl_surface_commit(surface);
    // Busy until the compositor's release event.
    free->busy = true;
    // Flushed here, since Qt's loop may not send our requests soon.
    wl_display_flush(display_);
    return true;
}
