// SPDX-License-Identifier: MIT
#include "Progress.h"

#include <cmath>
#include <cstdio>

namespace {

// No line appears before a render has run for a second.
constexpr auto kQuiet = std::chrono::milliseconds(1000);
// Four updates a second: it moves, without writing to the terminal for
// every one of thousands of bands.
constexpr auto kEvery = std::chrono::milliseconds(250);

}  // namespace

Progress::Progress(std::FILE* out, bool terminal, Clock::time_point start)
    : out_(out), terminal_(terminal), start_(start)
{
}

Progress::~Progress() { clear(); }

void Progress::update(std::uint64_t done, std::uint64_t total, Clock::time_point now)
{
    // Nothing is shown at 0 done, where there is no rate yet, or at the end. Once a line is shown,
    // it is rewritten at most every 250 ms.
    if (!terminal_ || done == 0 || done >= total || now - start_ < kQuiet || (shown_ && now - last_ < kEvery))
        return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // The estimate assumes the steps still to come go at the rate seen so far. At 10 s elapsed
    // with 25 of 100 done, it gives 10 * 75 / 25 = 30 s left.
    const double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
    const long seconds = std::lround(left);
    char when[48];
    if (seconds < 60)
        std::snprintf(when, sizeof when, "%ld s", seconds);
    else
        std::snprintf(when, sizeof when, "%ld min %02ld s", seconds / 60, seconds % 60);
    const unsigned share = static_cast<unsigned>(100 * done / total);
    // The \r goes back to the start of the line, and \033[K erases whatever was left of a longer
    // earlier line.
    std::fprintf(out_, "\rtesmora-render: %s%s%u%% done, about %s left\033[K", label_.c_str(),
                 label_.empty() ? "" : ", ", share, when);
    std::fflush(out_);
    shown_ = true;
}

void Progress::clear()
{
    // The terminal is touched only when a line was shown, so nothing is ever written to a
    // non-terminal.
    if (!shown_)
        return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    shown_ = false;
}
