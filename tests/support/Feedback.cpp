#include "Feedback.h"

#include <GL/gl.h>

#include <cmath>
#include <stdexcept>

std::vector<DrawnPoint> recordPoints(const std::function<void()>& draw, float offset)
{
    // 8 floats a point (token, x, y, z, r, g, b, a); room for an erase pass
    // and a tree of 8191 points with plenty to spare.
    std::vector<GLfloat> buffer(8 * 40000);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    if (used < 0)
        throw std::runtime_error("feedback buffer overflow");

    std::vector<DrawnPoint> points;
    for (GLint i = 0; i < used;) {
        const auto token = static_cast<GLint>(buffer[i]);
        if (token != GL_POINT_TOKEN)
            throw std::runtime_error("unexpected feedback token");
        const GLfloat* v = &buffer[i + 1];
        // The projection's arithmetic leaves the integer vertices a few ulps off.
        points.push_back(DrawnPoint{std::nearbyint(v[0] - offset), std::nearbyint(v[1] - offset), v[3], v[4], v[5],
                                    v[6]});
        i += 8;
    }
    return points;
}

void projectWithMargin(int width, int height, int margin)
{
    glViewport(0, 0, width + 2 * margin, height + 2 * margin);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-margin, width + margin, -margin, height + margin, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
