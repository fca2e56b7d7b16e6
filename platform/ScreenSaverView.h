// SPDX-License-Identifier: MIT
#pragma once

#include "GLChildSurface.h"
#include "Geometry.h"

#include <memory>
#include <vector>

// The base of a screen-saver view: its rectangle, preview flag, animation
// interval and running state, and the surfaces it holds as subviews. The host
// creates it, sizes it, starts and stops it and calls animateOneFrame() at the
// animation interval while it runs.
class ScreenSaverView {
public:
    ScreenSaverView(Rect frame, bool isPreview);
    virtual ~ScreenSaverView();
    ScreenSaverView(const ScreenSaverView&) = delete;
    ScreenSaverView& operator=(const ScreenSaverView&) = delete;

    bool isPreview() const { return isPreview_; }
    Rect frame() const { return frame_; }
    // The view's own rectangle: origin 0, 0 and the view's size.
    Rect bounds() const { return Rect{Point{}, frame_.size}; }

    void setAnimationTimeInterval(double seconds) { animationTimeInterval_ = seconds; }
    double animationTimeInterval() const { return animationTimeInterval_; }
    bool isAnimating() const { return isAnimating_; }

    virtual void startAnimation();
    virtual void stopAnimation();
    virtual void drawRect(Rect rect);
    virtual void setFrameSize(Size size);
    virtual void animateOneFrame();

    // The view keeps the subview alive for its whole life; the pointer stays
    // valid as long as the view.
    GLChildSurface* addSubview(std::unique_ptr<GLChildSurface> subview);
    const std::vector<std::unique_ptr<GLChildSurface>>& subviews() const { return subviews_; }

private:
    Rect frame_;
    bool isPreview_;
    bool isAnimating_ = false;
    double animationTimeInterval_ = 1.0 / 30.0;
    std::vector<std::unique_ptr<GLChildSurface>> subviews_;
};
