// SPDX-License-Identifier: MIT
#pragma once

// Where a view keeps its picture.
enum class PictureRenderer {
    // The GL where it is hardware; the view's own memory where the GL is a
    // software rasteriser (llvmpipe, softpipe, swrast) or none can be had.
    Auto,
    GL,      // a framebuffer object of the GL, float channels
    Memory,  // the view's own memory, drawn by the CPU
};
