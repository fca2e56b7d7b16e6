// SPDX-License-Identifier: MIT
#pragma once

#include "Damage.h"

#include <QSize>

#include <memory>

class QImage;

// A picture kept in a framebuffer object of the current context: what a
// window that cannot keep its own (a Wayland surface) draws into, read back
// into the window's shared-memory buffer.
//
// Reading is the cheap way out on llvmpipe: every copy into a window's own
// EGL buffer (a blit, a textured quad, any format) goes through a generic
// shader, 10 ms a frame at 1920x1080, where glReadPixels of the whole
// picture takes 0.2 ms. That holds for an unsized GL_RGBA texture read as
// GL_BGRA, the layout of a QImage::Format_ARGB32 row; GL_RGB8 takes 0.26 ms
// and GL_RGBA8 0.7 ms.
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
    // Draws go to the picture from now on, all but its alpha: that stays 1.
    void bind() const;
    // Copies the rectangle `r` of the picture (origin at the lower-left
    // corner) into `image` (32-bit (A)RGB, origin at the top-left corner)
    // with the picture's lower-left corner on the image's, rows flipped;
    // the parts outside either are left out. Binds the picture.
    void readInto(PixelRect r, QImage* image) const;

private:
    PictureFramebuffer() = default;

    QSize size_;
    unsigned framebuffer_ = 0;
    unsigned texture_ = 0;
    bool packInvert_ = false;  // GL_MESA_pack_invert: rows read top first
};
