// SPDX-License-Identifier: MIT
#pragma once

#include "PictureRenderer.h"
#include "TesmoraSettings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The longest frame interval --delay takes: 10 s.
inline constexpr std::uint32_t kMaxDelayMicroseconds = 10'000'000;
// The views' own interval, 1/45 s, as xscreensaver's panel shows a delay.
inline constexpr std::uint32_t kDefaultDelayMicroseconds = 22'222;

// What the command line asked for.
struct HostOptions {
    enum class Mode { Window, Fullscreen, Hack, Record, Configure, AddToXscreensaver, Help, Version };
    Mode mode = Mode::Window;

    // Settings for this run only, in the settings table's order; the store
    // keeps its own.
    SettingOverrides settings{};
    // The switches of kRunSwitches given for this run.
    RunOptions run{};
    // Frames per second and CPU load drawn in a corner.
    bool fps = false;
    // Where the views keep their pictures; --record takes memory unless
    // the GL is asked for.
    PictureRenderer renderer = PictureRenderer::Auto;
    // The frame interval; none: the views' own.
    std::optional<std::uint32_t> delayMicroseconds;

    std::optional<std::uint32_t> seed;
    // Record: frames to draw; windowed modes: exit after this many (none: run on).
    std::optional<std::uint32_t> frames;
    std::uint32_t every = 1;
    int width = 800;
    int height = 600;
    bool sizeGiven = false;
    std::string recordDirectory;

    // -display: the X display instead of $DISPLAY.
    std::optional<std::string> display;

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

// A window id as xscreensaver gives it: decimal or 0x hexadecimal, from 1
// to 0x1fffffff.
std::optional<std::uint64_t> parseWindowId(const std::string& text);

std::string hostUsage();
// "tesmora VERSION" and the licence line, each ending in a newline.
std::string hostVersion();
