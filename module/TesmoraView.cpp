// SPDX-License-Identifier: MIT
#include "TesmoraView.h"

#include "PointKind.h"

#include <GL/gl.h>

#include <QImage>

TesmoraView::TesmoraView(Rect frame, bool isPreview, const GLSurfaceFactory& surfaces)
    : TesmoraSettings(settingsForNewView()),
      ScreenSaverView(frame, isPreview),
      pointProbe([] { return pointKindsDrawAlike(kSmoothedPoints, kPlainPoints); })
{
    // The base view exists before anything of ours, so the child surface is
    // made right after it and missed the size the base view was given: it
    // takes that size here, and every later one through setFrameSize.
    _glview = addSubview(surfaces(GLPixelFormat{}));
    _glviewAllocated = true;
    _glview->setFrameSize(frame.size);
    _initedGL = false;

    setAnimationTimeInterval(kAnimationTimeInterval);

    fractal = std::make_unique<Julia>();
    if (trailType == 0)
        fractal->initTrailsWithLength(trailLength);
    auto colorizer = std::make_unique<Colorizer>();
    colorizer->initRandomColors();
    fractal->setColorizer(std::move(colorizer));

    x = 0.0f;
    y = 0.0f;
    frameNum = 0;
}

TesmoraView::~TesmoraView() = default;

void TesmoraView::setFrameSize(Size size)
{
    ScreenSaverView::setFrameSize(size);
    if (_glviewAllocated)
        _glview->setFrameSize(size);
    _initedGL = false;
}

void TesmoraView::startAnimation()
{
    clearPicture();
    ScreenSaverView::startAnimation();
}

void TesmoraView::clearPicture()
{
    // The marker comes back with the next frame, where that frame puts it.
    _glview->setOverlay(GLChildSurface::kViewOverlay, QImage(), QPoint());
    if (keepsPicture()) {
        resetPicture();
        _glview->showPicture(picture_.frame());
        picture_.clearChanges();
        return;
    }
    if (!_glview->makeCurrentContext())
        return;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    _glview->frameFlushed();
}

void TesmoraView::stopAnimation() { ScreenSaverView::stopAnimation(); }

void TesmoraView::drawRect(Rect rect) { ScreenSaverView::drawRect(rect); }

void TesmoraView::InitGL()
{
    const Size size = bounds().size;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, size.width, 0.0, size.height, 0.0, 1.0);
    glShadeModel(GL_SMOOTH);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPointSize(1.0f);
    // Smoothed points blend their edges: each one drawn counts.
    fractal->opaqueSquarePoints = false;

    if (!lightFrame)
        return;
    if (!plainPointsAlike_ && pointProbe)
        plainPointsAlike_ = pointProbe();
    if (plainPointsAlike_.value_or(false)) {
        glDisable(GL_POINT_SMOOTH);
        glPointSize(kPlainPoints.size);
        // Every colour the frame draws points in has an alpha of 1.
        fractal->opaqueSquarePoints = true;
    }
}
