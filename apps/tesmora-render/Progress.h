// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>

// A progress line on standard error, rewritten in place, for renders that
// take more than about a second and only when standard error is a terminal:
// a script that reads it gets nothing but real messages. It is cleared once
// the render ends.
class Progress {
public:
    explicit Progress(bool terminal);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(std::uint32_t done, std::uint32_t total);
    void clear();

private:
    using Clock = std::chrono::steady_clock;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};
