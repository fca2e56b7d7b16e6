// SPDX-License-Identifier: MIT
#include "ForeignWindow.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

int failedRequests = 0;

int countError(Display*, XErrorEvent*)
{
    ++failedRequests;
    return 0;
}

// Xlib's default handler ends the process on BadWindow; a window that went
// away is an answer here, not a crash.
std::optional<XWindowAttributes> queryAttributes(Display* display, Window window)
{
    failedRequests = 0;
    auto previous = XSetErrorHandler(countError);
    XWindowAttributes attributes{};
    const Status ok = XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!ok || failedRequests != 0)
        return std::nullopt;
    return attributes;
}

// A loaded X server resets about one new connection in ten; three tries,
// a little apart, make a spurious "no display" a one-in-a-thousand event.
// A display that is not there costs 40 ms more before the message.
Display* openDisplay()
{
    for (int attempt = 0;; ++attempt) {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        if (attempt == 2)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10 + 20 * attempt));
    }
}

std::string windowName(std::uint64_t window)
{
    char name[64];
    std::snprintf(name, sizeof name, "0x%llx (%llu)", static_cast<unsigned long long>(window),
                  static_cast<unsigned long long>(window));
    return name;
}

}  // namespace

std::unique_ptr<ForeignWindow> ForeignWindow::open(std::optional<std::uint64_t> id, std::string* error)
{
    Display* display = openDisplay();
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        std::string shown = "(DISPLAY is not set)";
        if (name && *name)
            shown = std::string("'").append(name).append("'");
        *error = "cannot open the X11 display " + shown + ": drawing into a window needs an X11 display";
        return nullptr;
    }
    const std::uint64_t window = id ? *id : RootWindow(display, DefaultScreen(display));
    const auto attributes = queryAttributes(display, static_cast<Window>(window));
    std::string refused;
    if (!attributes)
        refused = "no X11 window " + windowName(window) + " on this display: expected the id of an existing window";
    else if (attributes->c_class != InputOutput)
        // Frames drawn into it would go on forever and show nothing.
        refused = "the X11 window " + windowName(window) +
                  " is InputOnly and shows nothing drawn into it: expected a window with pixels (InputOutput)";
    if (!refused.empty()) {
        *error = refused;
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<ForeignWindow>(new ForeignWindow(display, window));
}

ForeignWindow::~ForeignWindow() { XCloseDisplay(static_cast<Display*>(display_)); }

std::optional<QSize> ForeignWindow::size() const
{
    const auto attributes = queryAttributes(static_cast<Display*>(display_), static_cast<Window>(id_));
    if (!attributes)
        return std::nullopt;
    return QSize(attributes->width, attributes->height);
}
