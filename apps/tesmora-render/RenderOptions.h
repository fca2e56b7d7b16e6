// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class RenderMode { Block, ScanLine, Smooth, Timed };

struct RenderOptions {
    float cRe = -0.8f;
    float cIm = 0.156f;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    std::uint32_t maxIter = 256;
    RenderMode mode = RenderMode::Block;
    std::uint32_t seed = 1;
    std::string output = "julia.png";
    bool help = false;
};

inline constexpr std::uint32_t kMaxSide = 16384;

// The options from the command line (without the program name), or nothing
// after one line on `error` that names the bad word and what is accepted.
std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& args, std::string& error);

// What --help prints.
std::string renderUsage();
