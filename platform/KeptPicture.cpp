// SPDX-License-Identifier: MIT
#define GL_GLEXT_PROTOTYPES
#include "KeptPicture.h"

#include <GL/gl.h>
#include <GL/glext.h>

KeptPicture KeptPicture::read(int width, int height)
{
    KeptPicture kept;
    // A zero or negative size keeps no pixels, so restore() only clears to black.
    if (width <= 0 || height <= 0)
        return kept;
    kept.width_ = width;
    kept.height_ = height;
    // Four bytes a pixel, multiplied as size_t: 640 x 480 needs 1,228,800 bytes.
    kept.pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glFinish();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, kept.pixels_.data());
    glPopClientAttrib();
    return kept;
}

void KeptPicture::restore(int width, int height) const
{
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT | GL_VIEWPORT_BIT |
                 GL_SCISSOR_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glDisable(GL_BLEND);
    // Without this the clear and the draw would stop at a scissor box the caller left enabled.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!pixels_.empty()) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glWindowPos2i(0, 0);
        // Drawn at the kept size, not the new one: a buffer grown from 640 x 480 to 800 x 600
        // shows the old picture at the lower left with black above and to the right.
        glDrawPixels(width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
    }
    glPopClientAttrib();
    glPopAttrib();
}
