// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A plain X11 window made on a connection of the test's own, as another
// program (xscreensaver) would make it: mapped, painted black, with no
// background of its own, so what a child drew stays after the child is gone.
//
// An InputOnly window, as a program makes to catch input over others, has
// no pixels: it is made, mapped and left unpainted.
class XTestWindow {
public:
    enum class Kind { Painted, InputOnlyWindow };  // (Xlib takes the plain names for macros)
    XTestWindow(int x, int y, int width, int height, Kind kind = Kind::Painted);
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
