// SPDX-License-Identifier: MIT
#pragma once

#include <system_error>
#include <thread>
#include <vector>

#include "WorkerThread.h"

// Runs `work` on up to `threads` threads at once, the calling one among
// them, and returns when every run has. `work` takes its pieces from a
// counter it shares with the other runs, so a thread the system will not
// start only leaves more pieces to the others: what is computed never
// depends on how many ran.
template <class Work>
void shareWork(unsigned threads, const Work& work)
{
    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < threads; ++t)
            helpers.push_back(startWorker([&work] { work(); }));
    } catch (const std::system_error&) {
        // Fewer threads, the same pieces.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
}
