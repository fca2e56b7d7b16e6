// SPDX-License-Identifier: MIT
#define GL_GLEXT_PROTOTYPES
#include "PointKind.h"

#include "ExtensionList.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 32;

// A view of this size puts vertices far from the origin, where the
// projection's arithmetic leaves them a few ulps off whole pixels.
constexpr int kFarWidth = 1920;
constexpr int kFarHeight = 1080;

// Framebuffer objects are core from GL 3.0 and otherwise the ARB extension
// with the same entry points.
bool haveFramebuffers()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version && version[0] >= '3' && version[0] <= '9' && version[1] == '.')
        return true;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensionListHas(extensions, "GL_ARB_framebuffer_object");
}

// Opaque squares of colours exact in 8 bits, so that the points blend over
// something other than black.
void drawBackground()
{
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int y = 0; y < kSide; y += 4)
        for (int x = 0; x < kSide; x += 4) {
            glColor3ub(static_cast<GLubyte>(x * 8 + y), static_cast<GLubyte>(255 - y * 8), static_cast<GLubyte>(x * y));
            glVertex2i(x, y);
            glVertex2i(x + 4, y);
            glVertex2i(x + 4, y + 4);
            glVertex2i(x, y + 4);
        }
    glEnd();
}

// Lone points, neighbours one pixel apart, a point drawn twice over and
// points on and beyond the target's edges, in white, black and exact
// greys; offset places them in the view's coordinates.
void drawPoints(PointKind kind, int offsetX, int offsetY)
{
    if (kind.smooth)
        glEnable(GL_POINT_SMOOTH);
    else
        glDisable(GL_POINT_SMOOTH);
    glPointSize(kind.size);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    static constexpr std::array<std::array<GLubyte, 3>, 4> colours = {
        {{255, 255, 255}, {51, 102, 204}, {0, 0, 0}, {255, 0, 128}}};
    static constexpr std::array<std::array<int, 2>, 15> at = {{{5, 5},
                                                               {10, 5},
                                                               {11, 5},
                                                               {5, 12},
                                                               {5, 13},
                                                               {20, 20},
                                                               {20, 20},
                                                               {0, 16},
                                                               {16, 0},
                                                               {kSide, 8},
                                                               {8, kSide},
                                                               {-1, 24},
                                                               {kSide + 1, 24},
                                                               {26, 9},
                                                               {27, 27}}};
    glBegin(GL_POINTS);
    for (std::size_t i = 0; i < at.size(); ++i) {
        const auto& c = colours[i % colours.size()];
        glColor3ub(c[0], c[1], c[2]);
        glVertex2i(at[i][0] + offsetX, at[i][1] + offsetY);
    }
    glEnd();
}

// The target's pixels after drawing `kind` near the origin of a view of
// width x height whose lower-left corner is at (left, bottom) of the target.
std::vector<std::uint8_t> drawn(PointKind kind, int left, int bottom, int width, int height)
{
    glViewport(left, bottom, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, width, 0.0, height, 0.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(static_cast<float>(-left), static_cast<float>(-bottom), 0.0f);
    drawBackground();
    glLoadIdentity();
    drawPoints(kind, -left, -bottom);
    std::vector<std::uint8_t> pixels(kSide * kSide * 4);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace

std::optional<bool> pointKindsDrawAlike(PointKind a, PointKind b)
{
    GLint mode = 0;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER || !haveFramebuffers())
        return std::nullopt;

    GLint oldDraw = 0, oldRead = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &oldDraw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &oldRead);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSide, kSide);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);

    std::optional<bool> alike;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_TEXTURE_2D);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
        // Near the origin, and at the far corner of a large view.
        const int farLeft = kSide - kFarWidth, farBottom = kSide - kFarHeight;
        alike = drawn(a, 0, 0, kSide, kSide) == drawn(b, 0, 0, kSide, kSide) &&
                drawn(a, farLeft, farBottom, kFarWidth, kFarHeight) ==
                    drawn(b, farLeft, farBottom, kFarWidth, kFarHeight);
    }

    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(oldDraw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(oldRead));
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    return alike;
}
