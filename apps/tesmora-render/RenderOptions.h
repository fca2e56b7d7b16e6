// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class RenderMode { Block, ScanLine, Smooth, Guess, Timed };
enum class Colouring { Continuous, Bands };

// A rectangle of the plane as the command line gives it.
struct PlaneWindow {
    double xMin;
    double xMax;
    double yMin;
    double yMax;
};

struct RenderOptions {
    float cRe = -0.8f;
    float cIm = 0.156f;
    // c as written, to double's precision: what the sampled views iterate.
    double cReWide = -0.8;
    double cImWide = 0.156;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    // 0: chosen from the view (auto); smooth and timed take 256 unless asked.
    std::uint32_t maxIter = 0;
    RenderMode mode = RenderMode::Block;
    // As the command line resolves it: bands for smooth and timed, and for
    // --window and --stretch views (whose pixels need not be square) unless
    // asked otherwise.
    Colouring colouring = Colouring::Continuous;
    std::uint32_t interior = 0;  // packed colour of bounded points in continuous colouring
    std::uint32_t aa = 1;
    std::uint32_t seed = 1;
    std::string output = "julia.png";
    double centerX = 0.0;
    double centerY = 0.0;
    // The centre as it was written, every digit of it, for deep views.
    std::string centerXText = "0";
    std::string centerYText = "0";
    double zoom = 1.0;
    // Empty, or where to write the per-pixel escape counts.
    std::string counts;
    bool stretch = false;
    std::optional<PlaneWindow> window;
    // 0: one thread per processor this process may run on.
    std::uint32_t threads = 0;
    int compression = 1;
    // A zoom sequence when frames > 0: frame k of them at the zoom
    // frameZoom(zoom, zoomTo, frames, k), written to the name that the
    // pattern in `output` gives k.
    std::uint32_t frames = 0;
    double zoomTo = 0;
    // The frames from `first` to `last` - 1 only; all when last is 0.
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    // Frames whose file exists are left as they are.
    bool resume = false;
    bool help = false;
    bool version = false;
};

inline constexpr std::uint32_t kMaxSide = 65536;
inline constexpr std::uint32_t kMaxThreads = 256;
inline constexpr std::uint32_t kMaxFrames = 1000000000;
inline constexpr std::uint32_t kMaxAa = 8;
// Deeper, the offsets between samples near double's smallest normal numbers.
inline constexpr double kMaxZoom = 1e300;

// The options from the command line (without the program name), or nothing
// after one line on `error` that names the bad word and what is accepted.
std::optional<RenderOptions> parseRenderOptions(const std::vector<std::string>& args, std::string& error);

// What --help prints.
std::string renderUsage();
// What --version prints: the name, the version and the licence.
std::string renderVersion();
