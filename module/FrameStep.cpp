// SPDX-License-Identifier: MIT
#include "ParameterWalk.h"
#include "TesmoraView.h"

#include <GL/gl.h>

#include <algorithm>
#include <limits>

namespace {

constexpr std::int32_t kMarkerSide = 5;

MarkerCorner drawMarker(float x, float y, float sx, float sy)
{
    const MarkerCorner corner = markerCorner(x, y, sx, sy);
    glBegin(GL_QUADS);
    glVertex2i(corner.px, corner.py);
    glVertex2i(corner.px + kMarkerSide, corner.py);
    glVertex2i(corner.px + kMarkerSide, corner.py + kMarkerSide);
    glVertex2i(corner.px, corner.py + kMarkerSide);
    glEnd();
    return corner;
}

}  // namespace

void TesmoraView::animateOneFrame()
{
    _glview->makeCurrentContext();
    if (!_initedGL) {
        InitGL();
        _initedGL = true;
    }

    const Size size = bounds().size;
    const float w = size.width;
    const float h = size.height;
    beginTiles(size);

    if (trailType == 1)
        fadePicture(size);

    const float sx = 4.0f / w;
    const float sy = 4.0f / h;

    if (trailType != 1) {
        glColor3f(0.0f, 0.0f, 0.0f);
        const MarkerCorner old = drawMarker(x, y, sx, sy);
        tiles_.touchSquare(old.px, old.py, kMarkerSide, false);
    }

    const PlanePoint c = walkParameter(frameNum, pathType, k, PlanePoint{x, y});
    x = c.x;
    y = c.y;

    glColor3f(1.0f, 1.0f, 1.0f);
    const MarkerCorner marker = drawMarker(x, y, sx, sy);

    fractal->juliaAtPointWithReal(x, y);
    const std::uint32_t n = frameNum;
    frameNum = n + 1;
    // The plain frame is drawn as defined, point by point.
    fractal->referenceDrawing = !lightFrame;
    fractal->juliaInvWithSize(size, n);

    glFlush();
    // The points sent touch the tiles all the frame's points touch, a tenth
    // as many of them.
    tiles_.touchPoints(fractal->sentErasedPoints(), false);
    for (TileGrid* grid : {&tiles_, &cells_}) {
        grid->touchSquare(marker.px, marker.py, kMarkerSide, true);
        grid->touchPoints(fractal->sentFramePoints(), true);
    }
    showFrame();
}

void TesmoraView::beginTiles(Size size)
{
    const Size known = tiles_.size();
    for (TileGrid* grid : {&tiles_, &cells_}) {
        grid->beginFrame();
        if (!tilesKnown_ || known.width != size.width || known.height != size.height) {
            // A resized view keeps its old picture, whatever it holds.
            grid->reset(size, false);
        } else if (trailType != tiledTrailType_ || trailLength != tiledTrailLength_) {
            // What the old setting left may need a longer fade than the new
            // one allows for.
            grid->lightAll();
        }
    }
    tilesKnown_ = true;
    tiledTrailType_ = trailType;
    tiledTrailLength_ = trailLength;
}

void TesmoraView::fadePicture(Size size)
{
    if (!scheduled_ || scheduledLength_ != trailLength) {
        fadeSchedule_ = fadeScheduleFor(trailLength);
        scheduledLength_ = trailLength;
        scheduled_ = true;
    }
    ++fadedFrames_;
    // Without the floor step a pixel may never reach black: every tile ever
    // lit stays lit.
    const std::uint64_t lastLit =
        fadeToBlack ? fadeSchedule_.framesToBlack : std::numeric_limits<std::uint64_t>::max();

    if (lightFrame) {
        // A tile faded in this frame lowersFor times since it was last drawn
        // in holds nothing the product still lowers (a quarter to a half of
        // the lit tiles).
        trailFade_.fade(tiles_.litAged(0, std::min(fadeSchedule_.lowersFor, lastLit)), fadeSchedule_.alpha);
    } else {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(0.0f, 0.0f, 0.0f, fadeSchedule_.alpha);
        glBegin(GL_TRIANGLE_STRIP);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(size.width, 0.0f);
        glVertex2f(0.0f, size.height);
        glVertex2f(size.width, size.height);
        glEnd();
    }

    // The cells left alone for quietAfter frames hold nothing the product
    // still lowers: a level less is all the fade can do there. A cell drawn
    // in more recently waits, stalled pixels and all, for its turn.
    if (fadeToBlack && fadeSchedule_.floorEvery != 0 && fadedFrames_ % fadeSchedule_.floorEvery == 0) {
        trailFade_.floorStep(cells_.litAged(fadeSchedule_.quietAfter, lastLit));
        tiles_.litAged(fadeSchedule_.quietAfter, lastLit);  // changed: to be shown
    }
}

void TesmoraView::showFrame()
{
    if (!lightFrame) {
        // Nothing marked: the whole picture.
        _glview->frameFlushed();
        return;
    }
    const std::vector<Rect>& changed = tiles_.changed();
    if (changed.empty())
        return;
    for (const Rect& r : changed)
        _glview->addDamage(r);
    _glview->frameFlushed();
}
