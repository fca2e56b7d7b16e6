// SPDX-License-Identifier: MIT
#pragma once

#include "RasterFrame.h"

#include <cstdint>
#include <memory>
#include <vector>

// A picture drawn by the GL into a framebuffer object of 32-bit float
// channels, so that a veil of any length keeps exactly its share of the
// light every frame: an 8-bit picture stops lowering a level below about
// L/2, a 16-bit one below L/2 of 65535 (two levels of 8 bits at L = 1000).
//
// The frame is then read into memory as 8 bits a channel, and compared
// with the one before in runs of RasterFrame::kRunLength pixels, so that a
// display is sent only what changed.
class PictureFramebuffer {
public:
    // A black picture of the size in the current context; null when the
    // context has no framebuffer objects of float channels.
    static std::unique_ptr<PictureFramebuffer> create(int width, int height);
    ~PictureFramebuffer();
    PictureFramebuffer(const PictureFramebuffer&) = delete;
    PictureFramebuffer& operator=(const PictureFramebuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Draws go to the picture from now on, all but its alpha: that stays 1.
    void bind() const;
    // Reads the picture (binding it) and says what changed since the last
    // read; the frame's pixels stay valid until the next read.
    RasterFrame read();

private:
    PictureFramebuffer() = default;

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    unsigned framebuffer_ = 0;
    unsigned texture_ = 0;
    bool packInvert_ = false;  // GL_MESA_pack_invert: rows read top first
    bool readOnce_ = false;
    std::vector<std::uint32_t> pixels_;
    std::vector<std::uint32_t> fresh_;
    std::vector<std::uint32_t> changed_;
};
