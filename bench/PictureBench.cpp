// SPDX-License-Identifier: MIT
// What keeping and fading the picture costs on llvmpipe, one frame's GL
// work at 1920x1080: the fade over a quarter of the view in tile bands and
// 8192 plain points, with the choices the light frame was made from.
//
// Where the picture lives: the window's own buffer (what the desktop
// window does: its back buffer, never swapped), a framebuffer object
// copied to the window buffer each frame (what a surface that must swap,
// on Wayland, has to do), or a window buffer with a depth buffer (a
// per-pixel timer the fade could have kept there). How stalled pixels step
// on to black: a constant-colour subtraction, or a copy of the picture and
// a textured minimum with it.
//
// "cpu/frame ms" counts every thread of the process (llvmpipe rasterises on
// several); times 4.5 it is the percentage of a core at 45 frames a second.
#define GL_GLEXT_PROTOTYPES
#include "HeadlessGLSurface.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A quarter of the view in 64-unit bands, as the lit tiles of a run are.
std::vector<GLint> bands()
{
    std::vector<GLint> quads;
    for (int y = 64; y < 1024; y += 64)
        for (int x : {256, 1024}) {
            const int w = 240;
            quads.insert(quads.end(), {x, y, x + w, y, x + w, y + 64, x, y + 64});
        }
    return quads;
}

// 8192 points in the bands, where a frame's set lies.
std::vector<GLint> points()
{
    std::vector<GLint> xy;
    std::srand(3);
    for (int i = 0; i < 8192; ++i) {
        xy.push_back((i % 2 ? 256 : 1024) + std::rand() % 240);
        xy.push_back(64 + std::rand() % 960);
    }
    return xy;
}

void drawArray(const std::vector<GLint>& xy, GLenum mode)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_INT, 0, xy.data());
    glDrawArrays(mode, 0, static_cast<GLsizei>(xy.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void project()
{
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, 0, kHeight, 0, 1);
    glEnable(GL_BLEND);
    glPointSize(2.0f);
}

void fadeAndDraw(const std::vector<GLint>& quads, const std::vector<GLint>& xy)
{
    glBlendColor(0, 0, 0, 0.05f);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_CONSTANT_ALPHA);
    drawArray(quads, GL_QUADS);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor3f(0.6f, 0.3f, 0.8f);
    drawArray(xy, GL_POINTS);
}

template <class Frame> void timeFrames(benchmark::State& state, Frame frame)
{
    for (int i = 0; i < 10; ++i)
        frame();
    glFinish();
    double cpu = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        frame();
        glFinish();
        cpu += processCpuSeconds() - before;
    }
    state.counters["cpu/frame ms"] = benchmark::Counter(cpu * 1e3 / static_cast<double>(state.iterations()));
}

std::unique_ptr<HeadlessGLSurface> surfaceOrSkip(benchmark::State& state, int depthBits)
{
    std::string error;
    auto surface = HeadlessGLSurface::create(kWidth, kHeight, &error, depthBits);
    if (!surface)
        state.SkipWithError(error.c_str());
    return surface;
}

// Arg: 0 the window's buffer, 1 a framebuffer object copied to it, 2 the
// window's buffer with a depth buffer.
void BM_PictureIn(benchmark::State& state)
{
    const int where = static_cast<int>(state.range(0));
    auto surface = surfaceOrSkip(state, where == 2 ? 24 : 0);
    if (!surface)
        return;
    project();
    GLuint texture = 0, framebuffer = 0;
    if (where == 1) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    const auto quads = bands();
    const auto xy = points();
    timeFrames(state, [&] {
        fadeAndDraw(quads, xy);
        if (where != 1)
            return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        for (std::size_t i = 0; i < quads.size(); i += 8)
            glBlitFramebuffer(quads[i], quads[i + 1], quads[i + 4], quads[i + 5], quads[i], quads[i + 1], quads[i + 4],
                              quads[i + 5], GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    });
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

// Arg: 0 a constant-colour subtraction, 1 a copy and a textured minimum,
// over the same bands, after the fade and the points.
void BM_FloorStep(benchmark::State& state)
{
    auto surface = surfaceOrSkip(state, 0);
    if (!surface)
        return;
    project();
    const auto quads = bands();
    const auto xy = points();
    std::vector<GLfloat> texels;
    for (std::size_t i = 0; i < quads.size(); i += 2)
        texels.insert(texels.end(), {static_cast<GLfloat>(quads[i]) / kWidth, static_cast<GLfloat>(quads[i + 1]) / kHeight});
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const bool textured = state.range(0) == 1;
    timeFrames(state, [&] {
        if (textured)
            for (std::size_t i = 0; i < quads.size(); i += 8)
                glCopyTexSubImage2D(GL_TEXTURE_2D, 0, quads[i], quads[i + 1], quads[i], quads[i + 1], 240, 64);
        fadeAndDraw(quads, xy);
        if (!textured) {
            glColor3ub(1, 1, 1);
            glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
            glBlendFunc(GL_ONE, GL_ONE);
            drawArray(quads, GL_QUADS);
        } else {
            const GLfloat oneLevel[4] = {1.0f / 255, 1.0f / 255, 1.0f / 255, 0};
            glEnable(GL_TEXTURE_2D);
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, oneLevel);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_TEXTURE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_CONSTANT);
            glBlendEquation(GL_MIN);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, texels.data());
            drawArray(quads, GL_QUADS);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
        }
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    });
    glDeleteTextures(1, &texture);
}

}  // namespace

BENCHMARK(BM_PictureIn)->ArgName("window0_fbo1_depth2")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorStep)->ArgName("subtract0_textured1")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
