// SPDX-License-Identifier: MIT
#include "PictureFramebuffer.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

#include <algorithm>

namespace {

QOpenGLExtraFunctions& gl() { return *QOpenGLContext::currentContext()->extraFunctions(); }

}  // namespace

std::unique_ptr<PictureFramebuffer> PictureFramebuffer::create(QSize size, const PictureFramebuffer* old)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || size.isEmpty())
        return nullptr;
    QOpenGLExtraFunctions& f = gl();
    std::unique_ptr<PictureFramebuffer> made(new PictureFramebuffer);
    made->size_ = size;
    f.glGenTextures(1, &made->texture_);
    f.glBindTexture(GL_TEXTURE_2D, made->texture_);
    f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // No alpha: Qt takes the first EGL configuration with the colour sizes
    // asked for, and Mesa lists those with alpha first; an alpha of 0
    // copied from the picture would let the desktop shine through.
    f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, size.width(), size.height(), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    f.glBindTexture(GL_TEXTURE_2D, 0);
    f.glGenFramebuffers(1, &made->framebuffer_);
    f.glBindFramebuffer(GL_FRAMEBUFFER, made->framebuffer_);
    f.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, made->texture_, 0);
    if (f.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return nullptr;

    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT);
    f.glDisable(GL_SCISSOR_TEST);
    f.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    f.glClear(GL_COLOR_BUFFER_BIT);
    if (old) {
        const int w = std::min(size.width(), old->size_.width());
        const int h = std::min(size.height(), old->size_.height());
        f.glBindFramebuffer(GL_READ_FRAMEBUFFER, old->framebuffer_);
        f.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glPopAttrib();
    made->bind();
    return made;
}

PictureFramebuffer::~PictureFramebuffer()
{
    if (!QOpenGLContext::currentContext())
        return;
    QOpenGLExtraFunctions& f = gl();
    f.glDeleteFramebuffers(1, &framebuffer_);
    f.glDeleteTextures(1, &texture_);
}

void PictureFramebuffer::bind() const { gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }

void PictureFramebuffer::copyTo(unsigned target) const
{
    QOpenGLExtraFunctions& f = gl();
    f.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    f.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glPushAttrib(GL_SCISSOR_BIT);
    f.glDisable(GL_SCISSOR_TEST);
    f.glBlitFramebuffer(0, 0, size_.width(), size_.height(), 0, 0, size_.width(), size_.height(),
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glPopAttrib();
    bind();
}
