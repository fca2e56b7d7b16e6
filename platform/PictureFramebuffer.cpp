// SPDX-License-Identifier: MIT
#define GL_GLEXT_PROTOTYPES 1
#include "PictureFramebuffer.h"

#include "ExtensionList.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

std::unique_ptr<PictureFramebuffer> PictureFramebuffer::create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Framebuffer objects and float colour buffers came with GL 3.0.
    if (!version || version[0] < '3' || version[1] != '.')
        return nullptr;
    std::unique_ptr<PictureFramebuffer> made(new PictureFramebuffer);
    made->width_ = width;
    made->height_ = height;
    // Rows are rounded up to whole runs so that no run spans two rows: with runs of 8 pixels, a
    // width of 100 gives a stride of 104.
    made->stride_ = (width + RasterFrame::kRunLength - 1) / RasterFrame::kRunLength * RasterFrame::kRunLength;
    made->packInvert_ = extensions && extensionListHas(extensions, "GL_MESA_pack_invert");
    glGenTextures(1, &made->texture_);
    glBindTexture(GL_TEXTURE_2D, made->texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &made->framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, made->framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made->texture_, 0);
    // An incomplete framebuffer returns null; destroying made then deletes the texture and the
    // framebuffer.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return nullptr;
    // Colours are not clamped on their way in or out of the float picture:
    // the GL clamps them when it reads them as bytes.
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    const std::size_t pixels = static_cast<std::size_t>(made->stride_) * height;
    // Both copies start as opaque black (alpha 0xff, colour 0), the cleared picture. The padding
    // columns beyond the width, which reads never write, therefore never count as changed.
    made->pixels_.assign(pixels, 0xff000000u);
    made->fresh_.assign(pixels, 0xff000000u);
    made->bind();
    return made;
}

PictureFramebuffer::~PictureFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteTextures(1, &texture_);
}

void PictureFramebuffer::bind() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // A display may take the alpha for coverage: cleared to 1, it stays so.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
}

RasterFrame PictureFramebuffer::read()
{
    bind();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Each row lands at a multiple of stride_, leaving the padding pixels untouched.
    glPixelStorei(GL_PACK_ROW_LENGTH, stride_);
    if (packInvert_)
        glPixelStorei(0x8758 /* GL_PACK_INVERT_MESA */, GL_TRUE);
    // 8_8_8_8_REV: 0xAARRGGBB words on either endianness.
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, fresh_.data());
    glPopClientAttrib();
    // The GL reads the bottom row first; swapping row r with height - 1 - r puts the top first:
    // for height 5, rows 0 and 4 swap, rows 1 and 3 swap, and row 2 stays.
    if (!packInvert_)
        for (int row = 0; row < height_ / 2; ++row)
            std::swap_ranges(fresh_.begin() + static_cast<std::ptrdiff_t>(row) * stride_,
                             fresh_.begin() + static_cast<std::ptrdiff_t>(row + 1) * stride_,
                             fresh_.begin() + static_cast<std::ptrdiff_t>(height_ - 1 - row) * stride_);

    changed_.clear();
    constexpr std::size_t run = RasterFrame::kRunLength;
    // A run index counts from the picture's start: with runs of 8 and a stride of 104, index 14
    // covers row 1, pixels 8 to 15. pixels_ takes each changed run, so the next read compares
    // against it.
    for (std::size_t at = 0; at < fresh_.size(); at += run)
        if (std::memcmp(&fresh_[at], &pixels_[at], run * sizeof(std::uint32_t)) != 0) {
            std::memcpy(&pixels_[at], &fresh_[at], run * sizeof(std::uint32_t));
            changed_.push_back(static_cast<std::uint32_t>(at / run));
        }
    RasterFrame frame;
    frame.pixels = pixels_.data();
    frame.width = width_;
    frame.height = height_;
    frame.stride = stride_;
    // Only the first read is marked whole, so a display gets the full picture once even where no
    // run changed.
    frame.whole = !readOnce_;
    frame.changedRuns = changed_;
    readOnce_ = true;
    return frame;
}
