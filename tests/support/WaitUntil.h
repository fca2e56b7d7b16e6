// SPDX-License-Identifier: MIT
#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// Waits until `condition` holds, looking again every 50 ms, for at most
// `milliseconds`; false when the time ran out. For the state of other
// processes (a daemon, a compositor and their clients), where there is no
// frame of ours to drive, only their state to look at again.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}
