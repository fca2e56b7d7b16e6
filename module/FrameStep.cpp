// SPDX-License-Identifier: MIT
#include "ParameterWalk.h"
#include "TesmoraView.h"

#include <GL/gl.h>

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t kMarkerSide = 5;
constexpr std::uint32_t kWhite = 0xffffffu;

void drawMarker(MarkerCorner corner)
{
    glBegin(GL_QUADS);
    glVertex2i(corner.px, corner.py);
    glVertex2i(corner.px + kMarkerSide, corner.py);
    glVertex2i(corner.px + kMarkerSide, corner.py + kMarkerSide);
    glVertex2i(corner.px, corner.py + kMarkerSide);
    glEnd();
}

// A view coordinate in device pixels; far outside any picture for a
// coordinate that is (a NaN point comes as INT32_MIN).
std::int64_t devicePixel(std::int32_t units, double ratio)
{
    if (ratio == 1.0)
        return units;
    return std::llround(static_cast<double>(units) * ratio);
}

// The pixels of a picture that a rectangle of device pixels covers, or
// nothing when it lies wholly outside.
std::optional<PixelRect> within(std::int64_t x, std::int64_t y, std::int64_t side, int width, int height)
{
    if (x + side <= 0 || y + side <= 0 || x >= width || y >= height)
        return std::nullopt;
    return PixelRect{static_cast<int>(x), static_cast<int>(y), static_cast<int>(side), static_cast<int>(side)};
}

// The level an 8-bit picture keeps for a colour byte b drawn as b / 256:
// b x 255 / 256 rounded to nearest.
std::uint32_t levelOf(std::uint32_t byte) { return (byte * 255u + 128u) >> 8; }

std::uint32_t levelOfWord(std::uint32_t word)
{
    return levelOf(word >> 24) << 16 | levelOf((word >> 16) & 255u) << 8 | levelOf((word >> 8) & 255u);
}

}  // namespace

void TesmoraView::animateOneFrame()
{
    const Size size = bounds().size;
    const ViewMapping mapping = ViewMapping::of(size, proportions);
    mapping.applyTo(*fractal);
    if (keepsPicture()) {
        memoryFrame(mapping);
        return;
    }
    if (!_glview->makeCurrentContext())
        return;
    if (!_initedGL) {
        InitGL();
        _initedGL = true;
    }
    glFrame(size, mapping);
}

void TesmoraView::glFrame(Size size, const ViewMapping& mapping)
{
    if (trailType == 1) {
        // The whole picture keeps 1 - 1/L of its light; in float channels
        // that is the exact veil, down to black.
        const float alpha = static_cast<float>(1.0 / std::max<std::uint32_t>(trailLength, 1));
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.0f, 0.0f, 0.0f, alpha);
        glBegin(GL_TRIANGLE_STRIP);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(size.width, 0.0f);
        glVertex2f(0.0f, size.height);
        glVertex2f(size.width, size.height);
        glEnd();
    }

    const PlanePoint c = parameterFor(frameNum);
    x = c.x;
    y = c.y;
    const MarkerCorner marker = mapping.markerCorner(x, y);
    if (trailType == 1) {
        // Drawn into the picture, it fades with it: a dotted track of c.
        glColor3f(1.0f, 1.0f, 1.0f);
        drawMarker(marker);
    }

    fractal->juliaAtPointWithReal(x, y);
    const std::uint32_t n = frameNum;
    frameNum = n + 1;
    // The plain frame is drawn as defined, point by point.
    fractal->referenceDrawing = !lightFrame;
    fractal->drawsWithGL = true;
    fractal->juliaInvWithSize(size, n);
    glFlush();
    showMarker(trailType == 1 ? std::nullopt : std::optional<MarkerCorner>(marker));
    _glview->frameFlushed();
}

void TesmoraView::memoryFrame(const ViewMapping& mapping)
{
    const int width = _glview->pixelWidth(), height = _glview->pixelHeight();
    if (!_initedGL || picture_.width() != width || picture_.height() != height) {
        // A new size begins a new picture.
        if (picture_.width() != width || picture_.height() != height)
            resetPicture();
        _initedGL = true;
    }
    picture_.setVeil(trailType == 1 ? std::max<std::uint32_t>(trailLength, 1) : 0);
    const double ratio = _glview->pixelRatio();
    const std::uint32_t n = frameNum;

    const PlanePoint c = parameterFor(n);
    x = c.x;
    y = c.y;
    const MarkerCorner marker = mapping.markerCorner(x, y);
    const std::int64_t side = devicePixel(kMarkerSide, ratio);
    if (trailType == 1)
        if (const auto r = within(devicePixel(marker.px, ratio), devicePixel(marker.py, ratio), side, width, height))
            picture_.fill(*r, kWhite, n);

    fractal->juliaAtPointWithReal(x, y);
    frameNum = n + 1;
    // The points are opaque 2 x 2 squares centred on their vertices, as the
    // GL draws plain 2-pixel points (and llvmpipe its smoothed 1-pixel ones).
    fractal->referenceDrawing = false;
    fractal->drawsWithGL = false;
    fractal->opaqueSquarePoints = true;
    fractal->juliaInvWithSize(bounds().size, n);
    auto drawPoints = [&](std::span<const PixelPoint> points, std::uint32_t level) {
        squares_.clear();
        for (const PixelPoint& p : points)
            if (const auto r = within(devicePixel(p.column, ratio) - 1, devicePixel(p.row, ratio) - 1, 2, width, height))
                squares_.push_back(*r);
        picture_.fill(squares_, level, n);
    };
    drawPoints(fractal->sentErasedPoints(), 0);
    drawPoints(fractal->sentFramePoints(), levelOfWord(fractal->frameColorWord(n)));
    picture_.veil(n);

    showMarker(trailType == 1 ? std::nullopt : std::optional<MarkerCorner>(marker));
    _glview->showPicture(picture_.frame());
    picture_.clearChanges();
}

void TesmoraView::resetPicture()
{
    const int width = _glview->pixelWidth(), height = _glview->pixelHeight();
    picture_.reset(width, height, _glview->pictureMemory(width, height, CpuPicture::strideFor(width)));
}

PlanePoint TesmoraView::parameterFor(std::uint32_t n) const
{
    return pointer_ ? *pointer_ : walkParameter(n, pathType, k, PlanePoint{x, y});
}

void TesmoraView::pointAt(std::optional<Point> position)
{
    if (position)
        pointer_ = mapping().planeAt(position->x, position->y);
    else
        pointer_.reset();
}

void TesmoraView::showMarker(const std::optional<MarkerCorner>& corner)
{
    const double ratio = _glview->pixelRatio();
    const int height = _glview->pixelHeight();
    if (!corner) {
        _glview->setOverlay(GLChildSurface::kViewOverlay, QImage(), QPoint());
        return;
    }
    const std::int64_t side = devicePixel(kMarkerSide, ratio);
    const std::int64_t left = devicePixel(corner->px, ratio);
    const std::int64_t top = height - (devicePixel(corner->py, ratio) + side);
    if (left + side <= 0 || top + side <= 0 || left >= _glview->pixelWidth() || top >= height) {
        _glview->setOverlay(GLChildSurface::kViewOverlay, QImage(), QPoint());
        return;
    }
    QImage square(static_cast<int>(side), static_cast<int>(side), QImage::Format_RGB32);
    square.fill(Qt::white);
    _glview->setOverlay(GLChildSurface::kViewOverlay, std::move(square),
                        QPoint(static_cast<int>(left), static_cast<int>(top)));
}
