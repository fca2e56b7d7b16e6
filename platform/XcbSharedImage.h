// SPDX-License-Identifier: MIT
#pragma once

#include "PixelRect.h"
#include "SharedMemory.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <span>

struct xcb_connection_t;

// A picture in memory the X server reads directly (MIT-SHM): the view
// draws its picture here, and a frame is shown by telling the server which
// rectangles of it to copy to the window. Nothing is copied on our side:
// at 1920x1080 the copy into Qt's backing store was a fifth of a fading
// frame's time, and the second 8 MB image it needed is gone as well.
//
// 32 bits a pixel (0xFFRRGGBB), `stride` pixels a row, the top row first,
// in the window's own pixel format (a 24-bit TrueColor visual).
class XcbSharedImage {
public:
    // For `window` on `connection`; null where the server cannot share
    // memory (a remote display, no MIT-SHM 1.2) or the window's visual is
    // not 24-bit TrueColor in 32-bit pixels.
    static std::unique_ptr<XcbSharedImage> create(xcb_connection_t* connection, std::uint32_t window, int width,
                                                  int height, int stride);
    struct Made {};
    explicit XcbSharedImage(Made) {}
    ~XcbSharedImage();
    XcbSharedImage(const XcbSharedImage&) = delete;
    XcbSharedImage& operator=(const XcbSharedImage&) = delete;

    std::uint32_t* pixels() const { return static_cast<std::uint32_t*>(memory_.data()); }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }

    // Copies the rectangles (top-left origin) to the window, then the
    // images over them, and sends it all at once.
    void show(std::span<const PixelRect> rects, std::span<const QImage* const> overlays,
              std::span<const QPoint> overlayCorners) const;

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t window_ = 0;
    std::uint32_t segment_ = 0;
    std::uint32_t gc_ = 0;
    SharedMemory memory_;
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
};
