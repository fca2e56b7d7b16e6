// SPDX-License-Identifier: MIT
// A known picture in a fullscreen QtChildSurface, for WaylandHostTest to
// compare with what the compositor shows. It draws random pixels over the
// whole picture and shows them; then random pixels over all of it again,
// but with only a rectangle marked as changed, and shows that; then it
// writes its picture as the surface holds it (on standard output: a PNG,
// after a line with its length in bytes)
// and waits to be ended. On screen must be the first picture with the
// rectangle of the second, alpha ignored.
//
// usage: WaylandPictureProbe X Y WIDTH HEIGHT   (the rectangle, in pixels,
// origin at the lower-left corner)
#include "QtChildSurface.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Random pixels over the whole viewport, alpha random too: the surface
// must keep it out of the picture.
void drawRandom(QSize size, quint32 seed)
{
    std::vector<quint32> pixels(static_cast<size_t>(size.width()) * size.height());
    QRandomGenerator(seed).fillRange(pixels.data(), pixels.size());
    glRasterPos2f(-1.0f, -1.0f);
    glDrawPixels(size.width(), size.height(), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: WaylandPictureProbe X Y WIDTH HEIGHT\n");
        return 2;
    }
    const int rx = std::atoi(argv[1]), ry = std::atoi(argv[2]), rw = std::atoi(argv[3]), rh = std::atoi(argv[4]);
    QtChildSurface surface(GLPixelFormat{}, nullptr);
    if (!surface.hasContext() || surface.showing() != QtChildSurface::Showing::Framebuffer) {
        std::fprintf(stderr, "WaylandPictureProbe: no GL context for a framebuffer picture\n");
        return 1;
    }
    QWindow* window = surface.window();
    window->setTitle(QStringLiteral("probe"));
    window->showFullScreen();

    int step = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The compositor's size first; a new one starts over.
        const QSize size = window->size();
        if (size.isEmpty() || !window->isExposed() || !surface.readyForFrame())
            return;
        if (surface.frameSize().width != size.width() || surface.frameSize().height != size.height()) {
            surface.setFrameSize(Size{static_cast<float>(size.width()), static_cast<float>(size.height())});
            step = 0;
        }
        if (step > 2 || !surface.makeCurrentContext())
            return;
        switch (step++) {
        case 0:
            drawRandom(size, 1);
            break;
        case 1:
            glEnable(GL_SCISSOR_TEST);
            glScissor(rx, ry, rw, rh);
            drawRandom(size, 2);
            glDisable(GL_SCISSOR_TEST);
            surface.addDamage(Rect{Point{static_cast<float>(rx), static_cast<float>(ry)},
                                   Size{static_cast<float>(rw), static_cast<float>(rh)}});
            break;
        case 2: {
            // Shown at first at a size of its own, the window is made
            // fullscreen once the compositor has a picture of it.
            if (size != window->screen()->size()) {
                step = 0;
                return;
            }
            QImage picture(size, QImage::Format_ARGB32);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, size.width(), size.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, picture.bits());
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.mirrored().save(&buffer, "PNG");
            // Its length first: the reader knows when it has it all.
            QFile out;
            if (png.isEmpty() || !out.open(stdout, QIODevice::WriteOnly) ||
                out.write(QByteArray::number(png.size()) + '\n' + png) < 0 || !out.flush())
                app.exit(1);
            return;
        }
        }
        glFlush();
        surface.frameFlushed();
    });
    timer.start(10);
    return app.exec();
}
