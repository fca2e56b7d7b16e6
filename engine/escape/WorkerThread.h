// SPDX-License-Identifier: MIT
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

// Starts a thread that computes and takes no asynchronous signals: they go
// to the thread that started it, which outlives the work. A handler that
// removes a half-written file and ends the process then never runs on a
// worker that is just starting or finishing, whose stack is not yet or no
// longer its own (the sanitizers warn on such a handler's exit).
template <class Work>
std::thread startWorker(Work&& work)
{
    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before);
    // A new thread begins with its creator's mask, so it never has a moment
    // with the signals open.
    struct Restore {
        const sigset_t& mask;
        ~Restore() { ::pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{before};
    return std::thread(std::forward<Work>(work));
}
