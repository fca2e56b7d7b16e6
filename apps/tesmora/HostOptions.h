// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the command line asked for.
struct HostOptions {
    enum class Mode { Window, Fullscreen, Hack, Record, Configure, Help };
    Mode mode = Mode::Window;

    std::optional<std::uint32_t> seed;
    // Record: frames to draw; windowed modes: exit after this many (none: run on).
    std::optional<std::uint32_t> frames;
    std::uint32_t every = 1;
    int width = 800;
    int height = 600;
    bool sizeGiven = false;
    std::string recordDirectory;

    // Hack mode: the window to draw into; none with -root and no
    // XSCREENSAVER_WINDOW means the root window.
    std::optional<std::uint64_t> windowId;
};

struct ParseResult {
    HostOptions options;
    std::string error;  // empty when the command line was good
};

// `environmentWindow` is XSCREENSAVER_WINDOW as found (nullptr when unset).
ParseResult parseHostOptions(const std::vector<std::string>& arguments, const char* environmentWindow);

// A window id as xscreensaver gives it: decimal or 0x hexadecimal.
std::optional<std::uint64_t> parseWindowId(const std::string& text);

const char* hostUsage();
