// SPDX-License-Identifier: MIT
// A known picture in a fullscreen QtChildSurface, for WaylandHostTest to
// compare with what the compositor shows. The picture is kept in memory: it
// fills it with random pixels and shows them; then it changes the pixels of
// a rectangle only, says so, and shows that, then a corner of 16 x 16
// pixels; then it writes the picture (on
// standard output: a PNG, after a line with its length in bytes) and waits
// to be ended. On screen must be the picture as written, alpha ignored.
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

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint32_t> changed;

    RasterFrame frame(bool whole) const
    {
        return RasterFrame{pixels.data(), width, height, stride, whole, changed};
    }
};

// Random pixels over the rectangle (lower-left origin) of the picture, alpha
// random too: the surface must keep it out of what it shows.
void drawRandom(Picture& picture, int x, int y, int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    picture.changed.clear();
    for (int row = std::max(0, y); row < std::min(picture.height, y + height); ++row)
        for (int column = std::max(0, x); column < std::min(picture.width, x + width); ++column) {
            const std::size_t at = std::size_t(picture.height - 1 - row) * picture.stride + column;
            picture.pixels[at] = random.generate() | 0xff000000u;
            const auto run = static_cast<std::uint32_t>(at / RasterFrame::kRunLength);
            if (picture.changed.empty() || picture.changed.back() != run)
                picture.changed.push_back(run);
        }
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
    QtChildSurface surface(GLPixelFormat{}, nullptr, PictureRenderer::Memory);
    if (!surface.keepsPictureInMemory()) {
        std::fprintf(stderr, "WaylandPictureProbe: the picture is not in memory\n");
        return 1;
    }
    Picture picture;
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
        if (step > 3)
            return;
        if (picture.width != size.width() || picture.height != size.height()) {
            picture.width = size.width();
            picture.height = size.height();
            picture.stride = (picture.width + 15) / 16 * 16;
            picture.pixels.assign(std::size_t(picture.stride) * picture.height, 0xff000000u);
        }
        switch (step++) {
        case 0:
            drawRandom(picture, 0, 0, picture.width, picture.height, 1);
            surface.showPicture(picture.frame(true));
            break;
        case 1:
            drawRandom(picture, rx, ry, rw, rh, 2);
            surface.showPicture(picture.frame(false));
            break;
        case 2:
            // Elsewhere: a surface that shows frames through more than one
            // buffer must bring the one it uses next up to date with both.
            drawRandom(picture, 0, 0, 16, 16, 3);
            surface.showPicture(picture.frame(false));
            break;
        case 3: {
            // Shown at first at a size of its own, the window is made
            // fullscreen once the compositor has a picture of it.
            if (size != window->screen()->size()) {
                step = 0;
                return;
            }
            // Fullscreen, it has no decorations for Qt to draw, and the
            // surface shows it through buffers of its own.
            if (!surface.showsThroughOwnBuffers()) {
                std::fprintf(stderr, "WaylandPictureProbe: the fullscreen picture is not in the surface's own buffers\n");
                app.exit(1);
                return;
            }
            QImage image(size, QImage::Format_ARGB32);
            for (int row = 0; row < picture.height; ++row)
                std::memcpy(image.scanLine(row), &picture.pixels[std::size_t(row) * picture.stride],
                            std::size_t(picture.width) * 4);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            // Its length first: the reader knows when it has it all.
            QFile out;
            if (png.isEmpty() || !out.open(stdout, QIODevice::WriteOnly) ||
                out.write(QByteArray::number(png.size()) + '\n' + png) < 0 || !out.flush())
                app.exit(1);
            return;
        }
        }
    });
    timer.start(10);
    return app.exec();
}
