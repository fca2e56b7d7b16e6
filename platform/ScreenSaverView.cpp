// SPDX-License-Identifier: MIT
#include "ScreenSaverView.h"

ScreenSaverView::ScreenSaverView(Rect frame, bool isPreview) : frame_(frame), isPreview_(isPreview) {}

ScreenSaverView::~ScreenSaverView() = default;

void ScreenSaverView::startAnimation() { isAnimating_ = true; }

void ScreenSaverView::stopAnimation() { isAnimating_ = false; }

void ScreenSaverView::drawRect(Rect) {}

// Only the size changes; the origin stays where it was, and the subviews are not resized here.
void ScreenSaverView::setFrameSize(Size size) { frame_.size = size; }

void ScreenSaverView::animateOneFrame() {}

GLChildSurface* ScreenSaverView::addSubview(std::unique_ptr<GLChildSurface> subview)
{
    // The vector may reallocate, but it moves only the owning pointers, so pointers returned
    // earlier stay valid.
    subviews_.push_back(std::move(subview));
    return subviews_.back().get();
}
