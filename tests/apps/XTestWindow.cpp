// SPDX-License-Identifier: MIT
#include "XTestWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace {

// The header keeps the connection as void*; this casts it back for Xlib.
Display* asDisplay(void* display) { return static_cast<Display*>(display); }

}  // namespace

// If no display opens, display_ and window_ stay null, so valid() is false and the destructor does
// nothing.
XTestWindow::XTestWindow(int x, int y, int width, int height, Kind kind) : width_(width), height_(height)
{
    Display* display = XOpenDisplay(nullptr);
    display_ = display;
    if (!display)
        return;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    if (kind == Kind::InputOnlyWindow) {
        // An InputOnly window has depth 0 and no border, and takes no attributes.
        window_ = XCreateWindow(display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0,
                                InputOnly, CopyFromParent, 0, nullptr);
        XMapWindow(display, window_);
        XSync(display, False);
        return;
    }
    XSetWindowAttributes attributes{};
    // With no background pixmap the server does not clear exposed areas, so what a child drew
    // stays after it is gone.
    attributes.background_pixmap = None;
    window_ = XCreateWindow(display, root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap, &attributes);
    XMapWindow(display, window_);
    // The server handles the map before the black fill is drawn.
    XSync(display, False);
    GC gc = XCreateGC(display, window_, 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    XFillRectangle(display, window_, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(display, gc);
    // The window is black by the time the constructor returns.
    XSync(display, False);
}

XTestWindow::~XTestWindow()
{
    if (!display_)
        return;
    if (window_)
        XDestroyWindow(asDisplay(display_), window_);
    XCloseDisplay(asDisplay(display_));
}

std::string XTestWindow::idText() const
{
    char text[32];
    // The id is written in hex with a "0x" prefix.
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(window_));
    return text;
}

void XTestWindow::resize(int width, int height)
{
    width_ = width;
    height_ = height;
    // The new size is stored first, so litPixels reads the whole resized window.
    XResizeWindow(asDisplay(display_), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(asDisplay(display_), False);
}

std::size_t XTestWindow::litPixels()
{
    // If the image cannot be read, this returns 0.
    XImage* image = XGetImage(asDisplay(display_), window_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                              AllPlanes, ZPixmap);
    if (!image)
        return 0;
    std::size_t lit = 0;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            lit += (XGetPixel(image, x, y) & 0xffffff) != 0;
    XDestroyImage(image);
    return lit;
}

int XTestWindow::childCount()
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // Only direct children are counted; a failed query counts as none.
    if (!XQueryTree(asDisplay(display_), window_, &root, &parent, &children, &count))
        return 0;
    if (children)
        XFree(children);
    return static_cast<int>(count);
}
