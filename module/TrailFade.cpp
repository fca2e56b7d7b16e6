// SPDX-License-Identifier: MIT
#define GL_GLEXT_PROTOTYPES
#include "TrailFade.h"

#include <GL/gl.h>
#include <GL/glext.h>

void TrailFade::drawQuads(std::span<const Rect> rects)
{
    vertices_.clear();
    for (const Rect& r : rects) {
        const float x0 = r.origin.x, y0 = r.origin.y;
        const float x1 = x0 + r.size.width, y1 = y0 + r.size.height;
        vertices_.insert(vertices_.end(), {x0, y0, x1, y0, x1, y1, x0, y1});
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices_.data());
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices_.size() / 2));
    glDisableClientState(GL_VERTEX_ARRAY);
}

void TrailFade::fade(std::span<const Rect> rects, float alpha)
{
    if (rects.empty())
        return;
    // GL_ONE_MINUS_CONSTANT_ALPHA rather than a constant colour of 1 - alpha:
    // the GL turns the alpha into 8 bits and then takes it from one, exactly
    // as it does for the quad's GL_ONE_MINUS_SRC_ALPHA (1 - 0.5 would round
    // to 128/255 where the quad gives 127/255).
    glBlendColor(0.0f, 0.0f, 0.0f, alpha);
    glBlendFunc(GL_ZERO, GL_ONE_MINUS_CONSTANT_ALPHA);
    drawQuads(rects);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBlendColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void TrailFade::floorStep(std::span<const Rect> rects)
{
    if (rects.empty())
        return;
    glColor3ub(1, 1, 1);
    glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
    glBlendFunc(GL_ONE, GL_ONE);
    drawQuads(rects);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
