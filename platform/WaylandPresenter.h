// SPDX-License-Identifier: MIT
#pragma once

#include "RasterFrame.h"
#include "SharedMemory.h"
#include "ShownImage.h"

#include <QImage>
#include <QPoint>

#include <array>
#include <memory>

class QWindow;
struct wl_buffer;
struct wl_callback;
struct wl_display;
struct wl_event_queue;
struct wl_shm;
struct wl_surface;

// Shows a picture kept in memory on a fullscreen window's Wayland surface
// through two shared-memory buffers of our own, each kept in step with the
// picture by copying only what changed since it was last shown.
//
// Qt 6.4's backing store does the same with a copy of the whole previous
// buffer into the next one every frame, since a compositor that reads
// buffers in place (sway with pixman) keeps the last one until it has the
// next: 8 MB at 1920x1080, a third of an erased frame's time. Here a buffer
// takes the changes of the frames it missed, usually one.
//
// Qt keeps the surface, its role and its configuration; only buffers and
// frame callbacks are ours, on an event queue of our own. A window with
// decorations is left to Qt, which draws them into its own buffers.
class WaylandPresenter {
public:
    // For the window's surface once it has one; null where the platform is
    // not Wayland or the compositor offers no shared memory.
    static std::unique_ptr<WaylandPresenter> create(QWindow* window);
    struct Made {};
    WaylandPresenter(Made, QWindow* window, wl_display* display);
    ~WaylandPresenter();
    WaylandPresenter(const WaylandPresenter&) = delete;
    WaylandPresenter& operator=(const WaylandPresenter&) = delete;

    void add(const RasterFrame& frame);
    void setOverlay(ShownImage::Overlay slot, const QImage& image, QPoint at);
    void addWhole();

    // Whether the compositor can take a frame now: it has asked for one
    // since the last, and a buffer is free. Takes the compositor's news.
    bool canShow();
    // Brings a free buffer up to date and commits it. False when none is
    // free or the window has no surface (yet); nothing is lost then.
    bool show();

private:
    struct Buffer {
        wl_buffer* buffer = nullptr;
        std::uint32_t* pixels = nullptr;
        bool busy = false;
        // What this buffer shows, brought up to date when it is used.
        ShownImage shown{ShownImage::kFewRectangles};
    };
    static void released(void* data, wl_buffer* buffer);
    static void frameDone(void* data, wl_callback* callback, std::uint32_t time);
    bool ensureBuffers(int width, int height);
    void dropBuffers();
    void dispatch();
    wl_surface* currentSurface() const;

    QWindow* window_;
    wl_display* display_;
    wl_event_queue* queue_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_surface* surface_ = nullptr;  // the one our buffers were last given to
    wl_callback* frameCallback_ = nullptr;
    std::array<std::unique_ptr<Buffer>, 2> buffers_;
    // The last frame and overlays, for buffers made after them.
    RasterFrame last_;
    struct Placed {
        QImage image;
        QPoint at;
    };
    std::array<Placed, ShownImage::kOverlays> overlays_;
    SharedMemory memory_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};
