// SPDX-License-Identifier: MIT
#include "XcbSharedImage.h"

#include <sys/socket.h>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Both checks depend on this depth: the server's pixmap format for it, and the window's own depth.
// Every image request sends pixels at it.
constexpr std::uint8_t kDepth = 24;

// xcb hands replies and errors back in memory from malloc, so they are released with std::free.
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

// Whether the server takes our pixels as they lie in memory: 24-bit
// pictures in 32-bit pixels, least significant byte first.
bool takesOurPixels(xcb_connection_t* connection, std::uint32_t window)
{
    // The server reads each 32-bit pixel byte by byte in the order it announced. Only when that
    // order and this machine's order are both least significant byte first do the words written by
    // the view mean the same to it.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || std::endian::native != std::endian::little)
        return false;
    bool wide = false;
    // The last entry listed for depth 24 decides, so a server storing 24-bit pixels in 24 bits is
    // refused.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == kDepth)
            wide = formats.data->bits_per_pixel == 32;
    if (!wide)
        return false;
    // This waits for the server's answer. A window it does not know gives no reply, and then
    // false.
    ReplyPointer<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    return geometry && geometry->depth == kDepth;
}

bool sharesMemoryByFd(xcb_connection_t* connection)
{
    // A descriptor passes only over a local socket: xcb closes a connection
    // on which it cannot send one, and the program with it.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    // The connection's own socket is asked for its address family; TCP and other families are
    // refused before any descriptor could be sent over them.
    if (::getsockname(xcb_get_file_descriptor(connection), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.ss_family != AF_UNIX)
        return false;
    // A missing extension, or one the server does not report as present, ends the check before any
    // request of its own is sent.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present)
        return false;
    ReplyPointer<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr), &std::free);
    // The version is compared as a (major, minor) pair, and attach_fd needs at least 1.2. For
    // example 1.1 fails and 2.0 passes.
    return version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2));
}

}  // namespace

std::unique_ptr<XcbSharedImage> XcbSharedImage::create(xcb_connection_t* connection, std::uint32_t window, int width,
                                                       int height, int stride)
{
    // The argument checks need no answer from the server, so they come first; the socket,
    // extension and format checks follow, and the later two wait for replies. The stride is in
    // pixels and may be wider than the picture.
    if (!connection || xcb_connection_has_error(connection) || width <= 0 || height <= 0 || stride < width ||
        !sharesMemoryByFd(connection) || !takesOurPixels(connection, window))
        return nullptr;
    // One 32-bit pixel per stride position on every row. A stride of 1920 and 1080 rows give
    // 8,294,400 bytes.
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) * 4;
    SharedMemory memory = SharedMemory::create("tesmora-picture", bytes);
    if (!memory)
        return nullptr;
    auto image = std::make_unique<XcbSharedImage>(Made{});
    image->connection_ = connection;
    image->window_ = window;
    image->width_ = width;
    image->height_ = height;
    image->stride_ = stride;
    const int fd = memory.takeDescriptor();
    image->memory_ = std::move(memory);
    // The server keeps the memory by the descriptor, which xcb closes once
    // sent; read-only, as the server only ever copies from it.
    image->segment_ = xcb_generate_id(connection);
    // The checked request waits for the server's verdict. On failure the segment id is cleared, so
    // the destructor sends no detach for a segment the server never made.
    if (ReplyPointer<xcb_generic_error_t> error(
            xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, image->segment_, fd, 1)), &std::free);
        error) {
        image->segment_ = 0;
        return nullptr;
    }
    image->gc_ = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    // Graphics exposures are turned off, so the image requests on this context ask for no exposure
    // events in return.
    xcb_create_gc(connection, image->gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    return image;
}

XcbSharedImage::~XcbSharedImage()
{
    if (gc_)
        xcb_free_gc(connection_, gc_);
    if (segment_)
        xcb_shm_detach(connection_, segment_);
    // The free and detach requests are only queued, so they are flushed here, and only when there
    // was something to free.
    if (gc_ || segment_)
        xcb_flush(connection_);
}

void XcbSharedImage::show(std::span<const PixelRect> rects, std::span<const QImage* const> overlays,
                          std::span<const QPoint> overlayCorners) const
{
    for (const PixelRect& r : rects) {
        // Each rectangle is clipped to the picture. For x = -10, width 30 on a 640-pixel picture,
        // left is 0 and right is 20. A rectangle wholly outside is skipped.
        const int left = std::max(r.x, 0), top = std::max(r.y, 0);
        const int right = std::min(r.x + r.width, width_), bottom = std::min(r.y + r.height, height_);
        if (left >= right || top >= bottom)
            continue;
        // The segment is described as stride_ by height_ pixels. The clipped part is copied from
        // the same place in the segment to the same place in the window, and 0 asks for no
        // completion event.
        xcb_shm_put_image(connection_, window_, gc_, static_cast<std::uint16_t>(stride_),
                          static_cast<std::uint16_t>(height_), static_cast<std::uint16_t>(left),
                          static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(right - left),
                          static_cast<std::uint16_t>(bottom - top), static_cast<std::int16_t>(left),
                          static_cast<std::int16_t>(top), kDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    }
    // The images over the picture are small (a marker of a few pixels, a
    // frames-per-second box): sent in the request itself, some rows at a
    // time so that no request outgrows what a server takes without
    // BIG-REQUESTS.
    std::vector<std::uint32_t> rows;
    // These requests follow the rectangles' requests, so each image is drawn over the picture the
    // rectangles just put there.
    for (std::size_t i = 0; i < overlays.size() && i < overlayCorners.size(); ++i) {
        const QImage& image = *overlays[i];
        const QPoint at = overlayCorners[i];
        if (image.isNull() || image.depth() != 32)
            continue;
        const int left = std::max(at.x(), 0), top = std::max(at.y(), 0);
        const int right = std::min(at.x() + image.width(), width_), bottom = std::min(at.y() + image.height(), height_);
        if (left >= right || top >= bottom)
            continue;
        const int width = right - left;
        // At most 16384 pixels, 64 KiB, go in one request. For example a 100-pixel-wide image
        // gives 163 rows at a time, so 300 rows go as 163 then 137.
        const int rowsAtOnce = std::max(1, 16384 / width);
        for (int y = top; y < bottom; y += rowsAtOnce) {
            const int count = std::min(rowsAtOnce, bottom - y);
            rows.resize(static_cast<std::size_t>(width) * count);
            // Only the clipped columns are copied, starting left - at.x() pixels into the image's
            // row. The buffer is reused for every batch.
            for (int row = 0; row < count; ++row)
                std::memcpy(&rows[static_cast<std::size_t>(row) * width],
                            image.constScanLine(y + row - at.y()) + (left - at.x()) * 4,
                            static_cast<std::size_t>(width) * 4);
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(count), static_cast<std::int16_t>(left),
                          static_cast<std::int16_t>(y), 0, kDepth, static_cast<std::uint32_t>(rows.size() * 4),
                          reinterpret_cast<const std::uint8_t*>(rows.data()));
        }
    }
    // Everything is sent in one flush, so the server gets the picture and its overlays together.
    xcb_flush(connection_);
}
