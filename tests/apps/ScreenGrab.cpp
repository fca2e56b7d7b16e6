// SPDX-License-Identifier: MIT
#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Counts the non-black pixels on the X root window by grabbing its whole image once and testing
// each pixel's low 24 bits. It returns nothing only when no display opens; a failed grab counts as
// zero.
std::optional<std::size_t> litScreenPixels()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    // Without compositing the root's image is the screen, windows on top
    // included.
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    std::size_t lit = 0;
    if (image) {
        // The mask drops any bits above the 24 colour bits, so those bits cannot make a black
        // pixel count as lit.
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x)
                lit += (XGetPixel(image, x, y) & 0xffffff) != 0;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return lit;
}
