// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>

#include <memory>

// A picture kept in a framebuffer object of the current context: what a
// window that cannot keep its own (a Wayland surface, always
// double-buffered) draws into and copies to its back buffer.
//
// The copy is the whole picture every time: a swapped buffer comes back
// with undefined content, and Mesa's software EGL on Wayland offers neither
// EGL_EXT_buffer_age nor EGL_KHR_partial_update to say what it holds. On
// llvmpipe that copy is most of a frame's cost: 9.5 of 13 ms at 1920x1080.
class PictureFramebuffer {
public:
    // A black picture of `size`, with the lower-left part of `old` (when
    // given) copied to its lower-left corner. Null when the context has no
    // framebuffer objects.
    static std::unique_ptr<PictureFramebuffer> create(QSize size, const PictureFramebuffer* old);
    ~PictureFramebuffer();
    PictureFramebuffer(const PictureFramebuffer&) = delete;
    PictureFramebuffer& operator=(const PictureFramebuffer&) = delete;

    QSize size() const { return size_; }
    // Draws go to the picture from now on.
    void bind() const;
    // Copies the whole picture to the lower-left corner of the framebuffer
    // `target` and binds the picture again.
    void copyTo(unsigned target) const;

private:
    PictureFramebuffer() = default;

    QSize size_;
    unsigned framebuffer_ = 0;
    unsigned texture_ = 0;
};
