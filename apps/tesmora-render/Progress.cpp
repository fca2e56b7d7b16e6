// SPDX-License-Identifier: MIT
#include "Progress.h"

#include <cstdio>

namespace {

constexpr auto kQuiet = std::chrono::milliseconds(1000);
// Four updates a second: it moves, without writing to the terminal for
// every one of thousands of bands.
constexpr auto kEvery = std::chrono::milliseconds(250);

}  // namespace

Progress::Progress(bool terminal)
    : terminal_(terminal)
{
}

Progress::~Progress() { clear(); }

void Progress::update(std::uint32_t done, std::uint32_t total)
{
    const Clock::time_point now = Clock::now();
    if (!terminal_ || done == 0 || done >= total || now - start_ < kQuiet || now - last_ < kEvery)
        return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double left = elapsed * (total - done) / done;
    char when[32];
    if (left < 60)
        std::snprintf(when, sizeof when, "%.0f s", left + 0.5);
    else
        std::snprintf(when, sizeof when, "%.0f min %02.0f s", static_cast<double>(static_cast<long>(left) / 60),
                      static_cast<double>(static_cast<long>(left) % 60));
    std::fprintf(stderr, "\rtesmora-render: %u%% done, about %s left\033[K", static_cast<unsigned>(100.0 * done / total),
                 when);
    std::fflush(stderr);
    shown_ = true;
}

void Progress::clear()
{
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}
