// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The lower-left width x height pixels of the current context's colour
// buffer, top row first, 4 bytes (R, G, B, A) a pixel, after a glFinish.
std::vector<std::uint8_t> readPixelsTopDown(int width, int height);

// An OpenGL compatibility context on an off-screen pbuffer, with no display
// server: Mesa's surfaceless EGL platform. A pbuffer has one colour buffer,
// so, like the screen surface, its picture persists from frame to frame.
class HeadlessGLSurface {
public:
    // Null with a reason in *error when EGL or the context cannot be had.
    // No depth buffer unless depthBits asks for one: on llvmpipe its mere
    // presence makes every blended pass several times dearer.
    static std::unique_ptr<HeadlessGLSurface> create(int width, int height, std::string* error, int depthBits = 0);
    ~HeadlessGLSurface();

    HeadlessGLSurface(const HeadlessGLSurface&) = delete;
    HeadlessGLSurface& operator=(const HeadlessGLSurface&) = delete;

    bool makeCurrent();
    // A new pbuffer of the new size; the context and its state are kept, the
    // picture is not (the new buffer starts black).
    bool resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    // The picture, top row first, 4 bytes (R, G, B, A) a pixel.
    std::vector<std::uint8_t> readPixels();

private:
    HeadlessGLSurface() = default;
    bool makeSurface(int width, int height);

    void* display_ = nullptr;
    void* config_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};
