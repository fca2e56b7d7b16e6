// SPDX-License-Identifier: MIT
#include "PointArray.h"

#include <GL/gl.h>

// Lets the span's storage serve directly as a GL_INT vertex array with stride sizeof(PixelPoint).
static_assert(sizeof(PixelPoint) == 2 * sizeof(GLint), "a PixelPoint is one GL_INT vertex of two components");

void drawPointArray(std::span<const PixelPoint> points)
{
    // An empty span touches no GL state.
    if (points.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_INT, sizeof(PixelPoint), points.data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
}
