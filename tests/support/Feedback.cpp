// SPDX-License-Identifier: MIT
#include "Feedback.h"

#include <GL/gl.h>

#include <cmath>
#include <stdexcept>

std::vector<DrawnPrimitive> recordPrimitives(const std::function<void()>& draw)
{
    // 8 floats a point (token, x, y, z, r, g, b, a); room for an erase pass,
    // a tree of 8191 points and a few polygons, with plenty to spare.
    std::vector<GLfloat> buffer(8 * 40000);
    // The size is counted in floats, not records. GL_3D_COLOR gives each vertex x, y, z and RGBA,
    // which is 7 floats, and a point adds its token, so 8 floats a point.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns how many floats GL wrote, or a negative count when the buffer
    // ran out. After an overflow the buffer's contents cannot be walked.
    const GLint used = glRenderMode(GL_RENDER);
    if (used < 0)
        throw std::runtime_error("feedback buffer overflow");

    // Skips v[2], the window depth; only x, y and the colour are kept.
    auto vertexAt = [&](GLint i) {
        const GLfloat* v = &buffer[i];
        return DrawnPoint{v[0], v[1], v[3], v[4], v[5], v[6]};
    };
    std::vector<DrawnPrimitive> primitives;
    // Each record's length depends on its token, so i advances by that length. A polygon of count
    // 4 takes 2 + 4 * 7 = 30 floats: its token, its count, then four 7-float vertices.
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLint>(buffer[i]);
        if (token == GL_POINT_TOKEN) {
            primitives.push_back({false, {vertexAt(i + 1)}});
            i += 8;
        } else if (token == GL_POLYGON_TOKEN) {
            const auto count = static_cast<GLint>(buffer[i + 1]);
            DrawnPrimitive polygon{true, {}};
            for (GLint v = 0; v < count; ++v)
                polygon.vertices.push_back(vertexAt(i + 2 + v * 7));
            primitives.push_back(std::move(polygon));
            i += 2 + count * 7;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 2;
        } else {
            throw std::runtime_error("unexpected feedback token");
        }
    }
    return primitives;
}

std::vector<DrawnPoint> recordPoints(const std::function<void()>& draw, float offset)
{
    std::vector<DrawnPoint> points;
    for (const DrawnPrimitive& primitive : recordPrimitives(draw)) {
        if (primitive.polygon)
            throw std::runtime_error("a polygon where only points were expected");
        const DrawnPoint& v = primitive.vertices.front();
        // The projection's arithmetic leaves the integer vertices a few ulps off.
        points.push_back(DrawnPoint{std::nearbyint(v.x - offset), std::nearbyint(v.y - offset), v.r, v.g, v.b, v.a});
    }
    return points;
}

void projectWithMargin(int width, int height, int margin)
{
    // Example: width 100 and margin 2 give a viewport 104 pixels wide and an ortho range from -2
    // to 102, one unit per pixel. Vertex 0 lands at window 2.
    glViewport(0, 0, width + 2 * margin, height + 2 * margin);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-margin, width + margin, -margin, height + margin, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
