// SPDX-License-Identifier: MIT
#include "PictureFramebuffer.h"

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <algorithm>
#include <utility>

#ifndef GL_PACK_INVERT_MESA
#define GL_PACK_INVERT_MESA 0x8758
#endif

namespace {

QOpenGLExtraFunctions& gl() { return *QOpenGLContext::currentContext()->extraFunctions(); }

}  // namespace

std::unique_ptr<PictureFramebuffer> PictureFramebuffer::create(QSize size, const PictureFramebuffer* old)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || size.isEmpty())
        return nullptr;
    QOpenGLExtraFunctions& f = gl();
    std::unique_ptr<PictureFramebuffer> made(new PictureFramebuffer);
    made->size_ = size;
    made->packInvert_ = context->hasExtension("GL_MESA_pack_invert");
    f.glGenTextures(1, &made->texture_);
    f.glBindTexture(GL_TEXTURE_2D, made->texture_);
    f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Unsized: llvmpipe then keeps it as B8G8R8A8, the very bytes a read as
    // GL_BGRA hands back.
    f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    f.glBindTexture(GL_TEXTURE_2D, 0);
    f.glGenFramebuffers(1, &made->framebuffer_);
    f.glBindFramebuffer(GL_FRAMEBUFFER, made->framebuffer_);
    f.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made->texture_, 0);
    if (f.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return nullptr;

    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    f.glDisable(GL_SCISSOR_TEST);
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    f.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    f.glClear(GL_COLOR_BUFFER_BIT);
    if (old) {
        const int w = std::min(size.width(), old->size_.width());
        const int h = std::min(size.height(), old->size_.height());
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, old->framebuffer_);
        f.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glPopAttrib();
    made->bind();
    return made;
}

PictureFramebuffer::~PictureFramebuffer()
{
    if (!QOpenGLContext::currentContext())
        return;
    QOpenGLExtraFunctions& f = gl();
    f.glDeleteFramebuffers(1, &framebuffer_);
    f.glDeleteTextures(1, &texture_);
}

void PictureFramebuffer::bind() const
{
    QOpenGLExtraFunctions& f = gl();
    f.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Qt's Wayland backing store is premultiplied ARGB: an alpha below 1
    // would let the desktop shine through. Cleared to 1, it stays so.
    f.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

void PictureFramebuffer::readInto(PixelRect r, QImage* image) const
{
    bind();
    const int right = std::min({r.x + r.width, size_.width(), image->width()});
    const int top = std::min({r.y + r.height, size_.height(), image->height()});
    r.x = std::max(r.x, 0);
    r.y = std::max(r.y, 0);
    const QImage::Format format = image->format();
    const bool argb = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied;
    if (right <= r.x || top <= r.y || !argb)
        return;
    r.width = right - r.x;
    r.height = top - r.y;
    // The top row of the rectangle, in the image.
    uchar* first = image->scanLine(image->height() - top) + static_cast<qsizetype>(r.x) * 4;
    const qsizetype stride = image->bytesPerLine();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    QOpenGLExtraFunctions& f = gl();
    f.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    f.glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<int>(stride / 4));
    if (packInvert_)
        f.glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    // 8_8_8_8_REV: a QRgb in the host's order, on either endianness.
    f.glReadPixels(r.x, r.y, r.width, r.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, first);
    glPopClientAttrib();
    if (packInvert_)
        return;
    const qsizetype bytes = static_cast<qsizetype>(r.width) * 4;
    for (int row = 0; row < r.height / 2; ++row)
        std::swap_ranges(first + row * stride, first + row * stride + bytes, first + (r.height - 1 - row) * stride);
}
