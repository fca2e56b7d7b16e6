// SPDX-License-Identifier: MIT
#pragma once

#include "FadeSchedule.h"
#include "GLChildSurface.h"
#include "Julia.h"
#include "ScreenSaverView.h"
#include "TesmoraSettings.h"
#include "TileGrid.h"
#include "TrailFade.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QDialog;
class QObject;

// The screen saver's view: one per screen and one for the preview. It draws
// the Julia set of a moving parameter c, one frame per animateOneFrame(), on
// a child GL surface whose picture persists between frames.
//
// The settings (trailType, trailLength, pathType, k) are the fields of the
// TesmoraSettings base, loaded first of all at creation (within the ranges
// the sheet offers, with the command line's overrides); they change only
// then, when the configuration sheet is accepted, and in the preview while
// the sheet is open.
//
// A frame comes in two forms that give the same picture. The light one,
// which the host runs, fades only the 64 x 64 tiles that can still hold
// light, with a constant-colour blend; draws plain 2-pixel points where the
// GL draws its smoothed 1-pixel points exactly so (it asks once, by
// drawing both); and shows only the tiles the frame changed. The plain one
// fades the whole view under a black quad, keeps the smoothed points and
// shows the whole picture: the form the picture is defined by, kept so
// that the tests can hold the light one against it. Both take fading
// trails on to black alike (FadeSchedule.h), which needs the record of
// where and when each frame drew that the light frame keeps anyway.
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
    // Paints the whole surface black and shows it: every run starts so.
    void clearPicture();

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

    // The light frame (true), or the plain one it is checked against.
    bool lightFrame = true;
    // Fading trails go on to black (FadeSchedule.h); false gives the bare
    // product, whose stalled levels stay for ever, for comparisons.
    bool fadeToBlack = true;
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
    // Takes new settings: the trail ring follows the trail type, and the
    // picture starts cleared when the type changes or a ring starts anew.
    void applySettings(const TesmoraSettings& settings);
    // The sheet was cancelled: a preview gives back the settings it had.
    void endPreview();

    void fadePicture(Size size);
    // Starts the frame's record of changed tiles, from scratch when the
    // picture may hold what the record does not know of.
    void beginTiles(Size size);
    void showFrame();

    std::optional<bool> plainPointsAlike_;
    // Where the picture can still hold light and what a frame changed; and,
    // finer, where it has stalled.
    TileGrid tiles_{64};
    TileGrid cells_{8};
    TrailFade trailFade_;
    FadeSchedule fadeSchedule_;
    std::uint32_t scheduledLength_ = 0;
    bool scheduled_ = false;
    std::uint64_t fadedFrames_ = 0;
    // Whether tiles_ knows what the picture holds, and the trail setting it
    // was kept under.
    bool tilesKnown_ = false;
    std::uint32_t tiledTrailType_ = 0;
    std::uint32_t tiledTrailLength_ = 0;

    // The sheet's dialog and controls; defined next to the sheet's code.
    struct SheetOutlets;
    struct SheetOutletsDeleter {
        void operator()(SheetOutlets* outlets) const;
    };
    std::unique_ptr<SheetOutlets, SheetOutletsDeleter> outlets_;
};
