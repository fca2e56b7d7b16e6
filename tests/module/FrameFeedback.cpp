/*
 * Runs one draw in GL feedback mode and parses the floats it leaves into points and polygons with
 * window x, y and RGBA colour, in drawing order; a too-small buffer or an unknown token throws.
 */
#include "FrameFeedback.h"

#include <GL/gl.h>

#include <stdexcept>

std::vector<FedPrimitive> recordFrame(const std::function<void()>& draw)
{
    // Two batches of 8192 points, 8 floats each, and a few polygons.
    std::vector<GLfloat> buffer(8 * 8192 * 3);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Going back to render mode returns how many floats feedback wrote, or a negative count if the
    // buffer overflowed.
    const GLint used = glRenderMode(GL_RENDER);
    if (used < 0)
        throw std::runtime_error("feedback buffer overflow");

    auto vertexAt = [&](GLint i) {
        const GLfloat* v = &buffer[i];
        // A GL_3D_COLOR vertex is x, y, z, r, g, b, a, so the depth at index 2 is skipped.
        return FedVertex{v[0], v[1], v[3], v[4], v[5], v[6]};
    };
    std::vector<FedPrimitive> primitives;
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLint>(buffer[i]);
        if (token == GL_POINT_TOKEN) {
            primitives.push_back({false, {vertexAt(i + 1)}});
            i += 8;
        } else if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(buffer[i + 1]);
            FedPrimitive polygon{true, {}};
            for (GLint v = 0; v < count; ++v)
                polygon.vertices.push_back(vertexAt(i + 2 + v * 7));
            primitives.push_back(std::move(polygon));
            // A triangle spans the token, its count and 3 × 7 floats: 23.
            i += 2 + count * 7;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through entry is its token plus one value.
            i += 2;
        } else {
            throw std::runtime_error("unexpected feedback token");
        }
    }
    return primitives;
}
