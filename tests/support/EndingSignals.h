// SPDX-License-Identifier: MIT
#pragma once

#include <csignal>

// Signals that end a program writing its output. SIGINT, SIGTERM and SIGHUP
// end it through its handler, with status 128 + the signal's number; the
// others, SIGKILL above all, end it where it stands, and the file on its way
// must still leave nothing behind.
struct EndingSignal {
    int number;
    bool handled;
};
inline constexpr EndingSignal kEndingSignals[] = {{SIGINT, true},   {SIGTERM, true}, {SIGHUP, true},
                                                  {SIGKILL, false}, {SIGUSR1, false}, {SIGPIPE, false},
                                                  {SIGALRM, false}};
