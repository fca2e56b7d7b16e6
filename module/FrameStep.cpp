// SPDX-License-Identifier: MIT
#include "ParameterWalk.h"
#include "TesmoraView.h"

#include <GL/gl.h>

namespace {

void drawMarker(float x, float y, float sx, float sy)
{
    const MarkerCorner corner = markerCorner(x, y, sx, sy);
    glBegin(GL_QUADS);
    glVertex2i(corner.px, corner.py);
    glVertex2i(corner.px + 5, corner.py);
    glVertex2i(corner.px + 5, corner.py + 5);
    glVertex2i(corner.px, corner.py + 5);
    glEnd();
}

// 1 / trailLength; a length of 0 would make it infinite, so it draws a full
// veil instead: the picture is wiped every frame.
float veilAlpha(std::uint32_t trailLength)
{
    if (trailLength == 0)
        return 1.0f;
    return static_cast<float>(1.0 / trailLength);
}

}  // namespace

void TesmoraView::animateOneFrame()
{
    _glview->makeCurrentContext();
    if (!_initedGL) {
        InitGL();
        _initedGL = true;
    }

    const Size size = bounds().size;
    const float w = size.width;
    const float h = size.height;

    if (trailType == 1) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.0f, 0.0f, 0.0f, veilAlpha(trailLength));
        glBegin(GL_TRIANGLE_STRIP);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(w, 0.0f);
        glVertex2f(0.0f, h);
        glVertex2f(w, h);
        glEnd();
    }

    const float sx = 4.0f / w;
    const float sy = 4.0f / h;

    if (trailType != 1) {
        glColor3f(0.0f, 0.0f, 0.0f);
        drawMarker(x, y, sx, sy);
    }

    const PlanePoint c = walkParameter(frameNum, pathType, k, PlanePoint{x, y});
    x = c.x;
    y = c.y;

    glColor3f(1.0f, 1.0f, 1.0f);
    drawMarker(x, y, sx, sy);

    fractal->juliaAtPointWithReal(x, y);
    const std::uint32_t n = frameNum;
    frameNum = n + 1;
    fractal->juliaInvWithSize(size, n);

    glFlush();
    _glview->frameFlushed();
}
