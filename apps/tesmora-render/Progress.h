// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

// A progress line on standard error, rewritten in place, for renders that
// take more than about a second and only when standard error is a terminal:
// a script that reads it gets nothing but real messages. It is cleared once
// the render ends.
class Progress {
public:
    using Clock = std::chrono::steady_clock;

    // `terminal`: whether `out` is one; nothing is ever written otherwise.
    Progress(std::FILE* out, bool terminal, Clock::time_point start = Clock::now());
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `done` of `total` steps (bands, or bands of all frames) are written.
    void update(std::uint64_t done, std::uint64_t total, Clock::time_point now = Clock::now());
    // Words before the share ("frame 3 of 40"); none by default.
    void setLabel(std::string label) { label_ = std::move(label); }
    void clear();

private:
    std::FILE* out_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_;
    Clock::time_point last_{};
    std::string label_;
};
