// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A plain X11 window made on a connection of the test's own, as another
// program (xscreensaver) would make it: mapped, painted black, with no
// background of its own, so what a child drew stays after the child is gone.
class XTestWindow {
public:
    XTestWindow(int x, int y, int width, int height);
    ~XTestWindow();
    XTestWindow(const XTestWindow&) = delete;
    XTestWindow& operator=(const XTestWindow&) = delete;

    bool valid() const { return window_ != 0; }
    std::uint64_t id() const { return window_; }
    std::string idText() const;
    void resize(int width, int height);
    // Pixels of the window that are not black.
    std::size_t litPixels();
    int childCount();

private:
    void* display_ = nullptr;  // Xlib stays out of the tests, its macros clash with Qt
    unsigned long window_ = 0;
    int width_;
    int height_;
};
