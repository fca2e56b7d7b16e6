// SPDX-License-Identifier: MIT
#include "HeadlessGLSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstring>

namespace {

std::string eglFailure(const char* what)
{
    char code[16];
    // eglGetError() is read at once, so this must be called straight after the failing EGL call,
    // before another one replaces the code.
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<HeadlessGLSurface> HeadlessGLSurface::create(int width, int height, std::string* error, int depthBits)
{
    // Any early return destroys s; once display_ is set, the destructor unbinds and frees whatever
    // was made so far.
    std::unique_ptr<HeadlessGLSurface> s(new HeadlessGLSurface());
    auto fail = [&](std::string why) -> std::unique_ptr<HeadlessGLSurface> {
        if (error)
            *error = std::move(why);
        return nullptr;
    };

    // This is an extension entry point, so it is looked up at run time rather than linked.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return fail("EGL has no eglGetPlatformDisplayEXT: install Mesa's EGL (libegl-mesa0)");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        return fail(eglFailure("opening Mesa's surfaceless EGL display"));
    if (!eglInitialize(display, nullptr, nullptr))
        return fail(eglFailure("eglInitialize"));
    // display_ is set only after eglInitialize succeeds, so the destructor never unbinds on a
    // display that was not initialised.
    s->display_ = display;
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail(eglFailure("eglBindAPI(OpenGL)"));

    // eglChooseConfig lists the deepest colour first, and on llvmpipe a
    // 10-bit buffer makes every blended pixel several times dearer than an
    // 8-bit one; a screen has 8 bits a channel, so take exactly that.
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, depthBits,
                                 EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    // At most 64 configurations are listed, and count says how many were.
    if (!eglChooseConfig(display, attributes, configs, 64, &count) || count < 1)
        return fail(eglFailure("finding an RGB pbuffer configuration"));
    // The first one listed is kept when none has exactly 8 bits a channel and the requested depth.
    EGLConfig config = configs[0];
    for (EGLint i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0, depth = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &depth);
        // Exact sizes are checked here because eglChooseConfig treats sizes as minimums: an 8-bit
        // request also matches deeper configurations.
        if (red == 8 && green == 8 && blue == 8 && depth == depthBits) {
            config = configs[i];
            break;
        }
    }
    s->config_ = config;

    // With no attribute list, EGL's default context attributes apply.
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT)
        return fail(eglFailure("creating an OpenGL context"));
    s->context_ = context;
    // The pbuffer needs config_ and display_, both set above.
    if (!s->makeSurface(width, height))
        return fail(eglFailure("creating a pbuffer"));
    if (!s->makeCurrent())
        return fail(eglFailure("eglMakeCurrent"));
    return s;
}

bool HeadlessGLSurface::makeSurface(int width, int height)
{
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    // The new surface is made before the old one is dropped, so on failure the old surface and its
    // size stay as they were.
    EGLSurface surface = eglCreatePbufferSurface(display_, config_, attributes);
    if (surface == EGL_NO_SURFACE)
        return false;
    if (surface_) {
        // It unbinds first so that the bound surface is never destroyed; resize() binds again
        // afterwards.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(display_, surface_);
    }
    surface_ = surface;
    width_ = width;
    height_ = height;
    return true;
}

HeadlessGLSurface::~HeadlessGLSurface()
{
    if (!display_)
        return;
    // Everything is unbound first so that neither the surface nor the context is freed while
    // current on this thread.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_)
        eglDestroySurface(display_, surface_);
    if (context_)
        eglDestroyContext(display_, context_);
    // The display is shared by every surface of the process; terminating it
    // would pull the context out from under the others.
}

bool HeadlessGLSurface::makeCurrent()
{
    // The same pbuffer serves for both drawing and reading.
    return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

bool HeadlessGLSurface::resize(int width, int height)
{
    if (!makeSurface(width, height))
        return false;
    return makeCurrent();
}

std::vector<std::uint8_t> readPixelsTopDown(int width, int height)
{
    // Waits for all queued drawing to finish so the read sees the finished picture.
    glFinish();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
    // Rows are packed with no padding, which matches rowBytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL returns the bottom row first.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<std::uint8_t> topDown(bottomUp.size());
    // Reverses the row order: with height 3, output row 0 is GL row 2 and output row 2 is GL row
    // 0.
    for (int row = 0; row < height; ++row)
        std::memcpy(&topDown[static_cast<std::size_t>(row) * rowBytes],
                    &bottomUp[static_cast<std::size_t>(height - 1 - row) * rowBytes], rowBytes);
    return topDown;
}

std::vector<std::uint8_t> HeadlessGLSurface::readPixels()
{
    // The context is made current first because glReadPixels reads from whichever context is
    // current; the read covers the pbuffer's whole width_ x height_.
    makeCurrent();
    return readPixelsTopDown(width_, height_);
}
