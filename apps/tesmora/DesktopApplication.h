// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include <memory>

// The application object on the desktop's display. Where Qt's platform
// cannot connect, Qt ends the process with abort() (status 134) and a
// message telling the user to reinstall; a loaded X server also resets about
// one new connection in ten. Here each platform is tried three times, and
// where none connects the program ends at once with one line on stderr
// naming the display, and status 2, as for any other missing display.
// Qt's other messages during the start are held back and passed on once it
// succeeds.
//
// x11Only: X11 whatever the environment asks for (drawing into a window of
// another X11 client).
std::unique_ptr<QApplication> openDesktopApplication(int& argc, char** argv, bool x11Only);
