// SPDX-License-Identifier: MIT
#pragma once

#include "CpuPicture.h"
#include "GLChildSurface.h"
#include "Julia.h"
#include "ScreenSaverView.h"
#include "TesmoraSettings.h"
#include "ViewMapping.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QObject;

// The screen saver's view: one per screen and one for the preview. It draws
// the Julia set of a moving parameter c, one frame per animateOneFrame(), on
// a child surface whose picture persists between frames.
//
// The settings (trailType, trailLength, pathType, k, proportions) are the
// fields of the TesmoraSettings base, loaded first of all at creation
// (within the ranges the sheet offers, with the command line's overrides);
// they change only then, when the configuration sheet is accepted, and in
// the preview while the sheet is open.
//
// The picture lives where the surface says (GLChildSurface.h): in the
// view's own memory (CpuPicture, where the GL is only a software
// rasteriser), or in a float framebuffer object of the GL. Both give one
// picture: fading trails keep exactly 1 - 1/L of their light a frame and
// reach black; the marker is drawn into the picture with fading trails and
// over it otherwise, so that taking it away gives back what it covered. A
// resize begins a black picture.
//
// The GL frame comes in two forms that give the same picture: the light
// one draws plain 2-pixel points where the GL draws its smoothed 1-pixel
// points exactly so (it asks once, by drawing both), through the engine's
// arrays and point sieve; the plain one draws every point as defined, the
// form the tests hold the others against.
class TesmoraView : public TesmoraSettings, public ScreenSaverView {
public:
    // The 1/45 s the host waits between frames.
    static constexpr double kAnimationTimeInterval = 1.0 / 45.0;

    // `surfaces` makes the child GL surface; it is called once, here.
    TesmoraView(Rect frame, bool isPreview, const GLSurfaceFactory& surfaces);
    ~TesmoraView() override;

    void setFrameSize(Size size) override;
    void startAnimation() override;
    void stopAnimation() override;
    void drawRect(Rect rect) override;
    void animateOneFrame() override;
    // One-time GL state for the current size; expects the child's context current.
    void InitGL();
    // Paints the whole picture black and shows it: every run starts so.
    void clearPicture();
    // The picture in the view's memory; null while the GL keeps it.
    const CpuPicture* cpuPicture() const { return keepsPicture() ? &picture_ : nullptr; }
    // How the plane lies in the view now.
    ViewMapping mapping() const { return ViewMapping::of(bounds().size, proportions); }

    // A pointer at (vx, vy) in view units (lower-left origin) holds c at the
    // plane point under it from the next frame on, marker and all; nothing
    // lets c go on along its path, from where the path stands at that frame.
    void pointAt(std::optional<Point> position);
    bool heldByPointer() const { return pointer_.has_value(); }

    bool hasConfigureSheet() const;
    // The sheet showing the current settings, owned by the view and reused;
    // nullptr when it cannot be loaded (the next call tries again).
    QDialog* configureSheet();
    void configureSheetOK(QObject* sender);
    void configureSheetCancel(QObject* sender);
    void updateConfigureSheet(QObject* sender);
    // Sent by every control of the sheet when the user changes it: the
    // preview's view follows the controls at once (a live preview), and
    // Cancel gives it back what it had; a view on a screen waits for OK.
    void previewConfigureSheet(QObject* sender);
    // Why the last configureSheet() yielded no sheet; empty after a success.
    std::string configureSheetError() const;
    // Where and why the last OK could not save the settings ("PATH:
    // reason"); empty when it saved. The view follows them all the same.
    std::string configureSheetSaveError() const;

    // The light GL frame (true), or the plain one it is checked against.
    bool lightFrame = true;
    // Whether this context draws smoothed 1-pixel points exactly as plain
    // 2-pixel ones; asked once, by the first InitGL that gets an answer.
    std::function<std::optional<bool>()> pointProbe;

    GLChildSurface* _glview = nullptr;  // owned by the view's subview list
    bool _glviewAllocated = false;
    bool _initedGL = false;
    std::unique_ptr<Julia> fractal;
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t frameNum = 0;

private:
    // Where c stands this frame: under the pointer, or along its path.
    PlanePoint parameterFor(std::uint32_t n) const;

    std::optional<PlanePoint> pointer_;
    // Takes new settings: the trail ring follows the trail type, and the
    // picture starts cleared when the type changes or a ring starts anew.
    void applySettings(const TesmoraSettings& settings);
    // The sheet was cancelled: a preview gives back the settings it had.
    void endPreview();

    bool keepsPicture() const { return _glview->keepsPictureInMemory(); }
    void glFrame(Size size, const ViewMapping& mapping);
    void memoryFrame(const ViewMapping& mapping);
    // A new black picture of the surface's size, where the display reads it.
    void resetPicture();
    // The marker over the picture at `corner`, or none.
    void showMarker(const std::optional<MarkerCorner>& corner);

    std::optional<bool> plainPointsAlike_;
    CpuPicture picture_;
    std::vector<PixelRect> squares_;  // a pass of points, kept for its capacity

    // The sheet's dialog and controls; defined next to the sheet's code.
    struct SheetOutlets;
    struct SheetOutletsDeleter {
        void operator()(SheetOutlets* outlets) const;
    };
    std::unique_ptr<SheetOutlets, SheetOutletsDeleter> outlets_;
};
