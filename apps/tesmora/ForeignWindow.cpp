// SPDX-License-Identifier: MIT
#include "ForeignWindow.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int failedRequests = 0;

int countError(Display*, XErrorEvent*)
{
    ++failedRequests;
    return 0;
}

// Xlib's default handler ends the process on BadWindow; a window that went
// away is an answer here, not a crash.
std::optional<QSize> querySize(Display* display, Window window)
{
    failedRequests = 0;
    auto previous = XSetErrorHandler(countError);
    XWindowAttributes attributes{};
    const Status ok = XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!ok || failedRequests != 0)
        return std::nullopt;
    return QSize(attributes.width, attributes.height);
}

}  // namespace

std::unique_ptr<ForeignWindow> ForeignWindow::open(std::optional<std::uint64_t> id, std::string* error)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        *error = std::string("cannot open the X display '") + (name ? name : "") +
                 "': drawing into a window needs an X11 display (set DISPLAY)";
        return nullptr;
    }
    const std::uint64_t window = id ? *id : RootWindow(display, DefaultScreen(display));
    if (!querySize(display, static_cast<Window>(window))) {
        char name[64];
        std::snprintf(name, sizeof name, "0x%llx (%llu)", static_cast<unsigned long long>(window),
                      static_cast<unsigned long long>(window));
        *error = std::string("no X11 window ") + name + " on this display: expected the id of an existing window";
        XCloseDisplay(display);
        return nullptr;
    }
    return std::unique_ptr<ForeignWindow>(new ForeignWindow(display, window));
}

ForeignWindow::~ForeignWindow() { XCloseDisplay(static_cast<Display*>(display_)); }

std::optional<QSize> ForeignWindow::size() const
{
    return querySize(static_cast<Display*>(display_), static_cast<Window>(id_));
}

bool canOpenXDisplay()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}
